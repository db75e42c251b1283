#pragma once
// Bytes as the terminal writes and reads them on the line: two upper-case
// hexadecimal digits a byte, high nibble first.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace termsim {

std::string toHexText(std::span<const uint8_t> bytes);

// Accepts upper-case digits only, in pairs; anything else gives nothing.
std::optional<std::vector<uint8_t>> fromHexText(std::string_view text);

} // namespace termsim
