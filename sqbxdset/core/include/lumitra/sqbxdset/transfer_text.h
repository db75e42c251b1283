#pragma once
// The record on the serial line: uppercase hexadecimal, two characters a
// byte, high nibble first.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lumitra/sqbxdset/config_record.h"

namespace lumitra::sqbxdset {

inline constexpr std::string_view kHexDigits = "0123456789ABCDEF";
inline constexpr size_t kTransferTextLength = 2 * kRecordSize;

enum class TransferTextError {
    None,
    WrongLength,     // not exactly 256 characters
    NotHexadecimal,  // a character outside "0123456789ABCDEF" (lower case included)
};
const char* toString(TransferTextError error);

std::string encodeTransferText(std::span<const uint8_t> bytes);

// The record of a 256-character transfer text, or nothing (with the reason)
// when the text is not one.
std::optional<ConfigRecord> decodeTransferText(std::string_view text, TransferTextError* error = nullptr);

// Two hexadecimal characters of one byte ("0A" for 10).
std::string hexByte(uint8_t value);

}  // namespace lumitra::sqbxdset
