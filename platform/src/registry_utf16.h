#pragma once
// UTF-8, UTF-16LE and the Korean ANSI code page, as the registry editor's version 5.00 files need them:
// the file itself is UTF-16LE, and so is the data of string types written as
// hex(1), hex(2) and hex(7) there.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumitra::platform::registry_detail {

// Bytes that are not UTF-8 become U+FFFD; zeros are kept.
std::vector<uint8_t> utf8ToUtf16Le(std::string_view utf8);
// Nothing for an odd number of bytes; unpaired surrogates become U+FFFD.
std::optional<std::string> utf16LeToUtf8(const uint8_t* bytes, size_t size);

// The offset of the first byte that does not start a well-formed UTF-8
// sequence (overlong forms and surrogates included); nothing when all is UTF-8.
std::optional<size_t> firstNonUtf8Byte(std::string_view text);

// Text in the Korean ANSI code page (CP949, as a Korean PC writes its
// REGEDIT4 files) as UTF-8. On text that is not CP949, nothing, with the
// offset of the first byte that is not in `failedAt`.
std::optional<std::string> cp949ToUtf8(std::string_view text, size_t& failedAt);

} // namespace lumitra::platform::registry_detail
