/*
 * Converts bytes to and from the line's hexadecimal text, with one digit table serving both
 * directions.
 */
#include "hex_text.h"

namespace termsim {

namespace {

constexpr std::string_view kDigits = "0123456789ABCDEF";

// kDigits holds upper-case letters only, so 'a' gives nothing.
std::optional<uint8_t> nibbleOf(char c) {
    size_t position = kDigits.find(c);
    if (position == std::string_view::npos)
        return std::nullopt;
    return static_cast<uint8_t>(position);
}

} // namespace

std::string toHexText(std::span<const uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        // Example: 0x0A becomes "0A".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

std::optional<std::vector<uint8_t>> fromHexText(std::string_view text) {
    // An odd length cannot be whole bytes; an empty text gives an empty vector, not nothing.
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        auto high = nibbleOf(text[i]);
        auto low = nibbleOf(text[i + 1]);
        if (!high || !low)
            return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(*high << 4 | *low));
    }
    return bytes;
}

} // namespace termsim
