/*
 * Converts between a configuration record and its transfer text, which uses two hex digits per
 * byte with the high nibble first, and names the decoding errors. Decoding checks the length
 * before looking at any character. It reports why it failed through an optional out parameter.
 */
#include "lumitra/sqbxdset/transfer_text.h"

namespace lumitra::sqbxdset {

namespace {

// A character's index in kHexDigits is its nibble value, and any character not in that string
// gives nothing.
std::optional<uint8_t> nibbleOf(char c) {
    const size_t position = kHexDigits.find(c);
    if (position == std::string_view::npos) return std::nullopt;
    return static_cast<uint8_t>(position);
}

}  // namespace

const char* toString(TransferTextError error) {
    switch (error) {
        case TransferTextError::None: return "no error";
        case TransferTextError::WrongLength: return "transfer text is not 256 characters";
        case TransferTextError::NotHexadecimal: return "transfer text holds a character that is not uppercase hexadecimal";
    }
    return "unknown transfer text error";
}

std::string hexByte(uint8_t value) {
    // For 0x0A this builds kHexDigits[0] followed by kHexDigits[10], the text 0A that appears on
    // the commit line.
    return {kHexDigits[value >> 4], kHexDigits[value & 0xF]};
}

std::string encodeTransferText(std::span<const uint8_t> bytes) {
    std::string text;
    text.reserve(2 * bytes.size());
    for (const uint8_t byte : bytes) text += hexByte(byte);
    return text;
}

std::optional<ConfigRecord> decodeTransferText(std::string_view text, TransferTextError* error) {
    auto fail = [error](TransferTextError reason) -> std::optional<ConfigRecord> {
        if (error) *error = reason;
        return std::nullopt;
    };
    if (text.size() != kTransferTextLength) return fail(TransferTextError::WrongLength);
    ConfigRecord record{};
    for (size_t i = 0; i < kRecordSize; ++i) {
        const auto high = nibbleOf(text[2 * i]);
        const auto low = nibbleOf(text[2 * i + 1]);
        if (!high || !low) return fail(TransferTextError::NotHexadecimal);
        record[i] = static_cast<uint8_t>(*high << 4 | *low);
    }
    // On success the out parameter is set to None, so a reused variable never keeps an earlier
    // failure.
    if (error) *error = TransferTextError::None;
    return record;
}

}  // namespace lumitra::sqbxdset
