#pragma once
// Packed decimal digit fields (subscriber numbers, the telephone number,
// sub-numbers): two digits a byte, the first in the high nibble, a nibble 0xF
// ending the text and bytes 0xFF filling the rest of the field.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumitra::sqbxdset {

// Each nibble becomes the character at its position in "0123456789ABCDEF";
// the first nibble 0xF ends the text. A field of n bytes gives at most 2n
// characters.
std::string readPackedDigits(std::span<const uint8_t> field);

// Writes the leading decimal digits of text into the field: the text is cut
// before its first non-digit, an odd last digit is closed with 0xF in the low
// nibble, and every byte after the digits is 0xFF. Digits beyond the field's
// 2n are dropped.
void writePackedDigits(std::string_view text, std::span<uint8_t> field);

}  // namespace lumitra::sqbxdset
