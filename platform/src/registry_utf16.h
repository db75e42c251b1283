#pragma once
// UTF-8 and UTF-16LE, as the registry editor's version 5.00 files need them:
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

} // namespace lumitra::platform::registry_detail
