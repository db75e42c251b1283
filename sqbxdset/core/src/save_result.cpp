/*
 * Turns the result of a configuration write into the string-table id of the message to show, or
 * into no message when the write succeeded or nothing needed writing.
 */
#include "lumitra/sqbxdset/save_result.h"

#include "lumitra/sqbxdset/string_table.h"

namespace lumitra::sqbxdset {

std::optional<int> saveMessageFor(ConfigSetResult result) {
    switch (result) {
        case ConfigSetResult::Unchanged:
        case ConfigSetResult::Written: return std::nullopt;
        case ConfigSetResult::TelephoneInUse: return text::kTelephoneInUse;
        case ConfigSetResult::NotEnoughData: return text::kNotEnoughData;
        case ConfigSetResult::ChecksumError: return text::kChecksumError;
        // Unknown replies and local failures fall through to the generic unknown-error text.
        case ConfigSetResult::UnknownReply:
        case ConfigSetResult::LocalFailure: break;
    }
    return text::kUnknownError;
}

}  // namespace lumitra::sqbxdset
