/*
 * Packs digit text into nibble fields and unpacks it again. It shares kHexDigits with the transfer
 * text, so a read shows nibbles 0xA to 0xE as the letters A to E.
 */
#include "lumitra/sqbxdset/packed_decimal.h"

#include <algorithm>

#include "lumitra/sqbxdset/transfer_text.h"

namespace lumitra::sqbxdset {

namespace {

constexpr uint8_t kEndNibble = 0xF;
constexpr uint8_t kUnusedByte = 0xFF;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

uint8_t digitValue(char c) { return static_cast<uint8_t>(c - '0'); }

}  // namespace

std::string readPackedDigits(std::span<const uint8_t> field) {
    std::string text;
    for (const uint8_t byte : field) {
        // High nibble first, then low.
        for (const uint8_t nibble : {static_cast<uint8_t>(byte >> 4), static_cast<uint8_t>(byte & 0xF)}) {
            if (nibble == kEndNibble) return text;
            text.push_back(kHexDigits[nibble]);
        }
    }
    return text;
}

void writePackedDigits(std::string_view text, std::span<uint8_t> field) {
    // Filled first, so every byte the digits do not reach is left 0xFF.
    std::ranges::fill(field, kUnusedByte);
    const auto firstNonDigit = std::ranges::find_if_not(text, isDigit);
    const std::string_view digits = text.substr(0, static_cast<size_t>(firstNonDigit - text.begin()));
    // Example: "123" in a two-byte field gives 0x12 0x3F; "1234" gives 0x12 0x34 with no end
    // nibble, and a read stops at the field's end.
    for (size_t i = 0; i < field.size() && 2 * i < digits.size(); ++i) {
        const uint8_t high = digitValue(digits[2 * i]);
        const uint8_t low = 2 * i + 1 < digits.size() ? digitValue(digits[2 * i + 1]) : kEndNibble;
        field[i] = static_cast<uint8_t>(high << 4 | low);
    }
}

}  // namespace lumitra::sqbxdset
