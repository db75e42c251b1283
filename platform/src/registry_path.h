#pragma once
// Key paths below a hive: backslash-separated names, as RegOpenKey takes them.

#include <optional>
#include <string_view>
#include <vector>

namespace lumitra::platform::registry_detail {

// The longest key name the registry accepts, in bytes.
inline constexpr size_t kMaxKeyNameLength = 255;

// Splits a key path into its names. One leading and one trailing backslash
// are tolerated (Windows 95 accepts "\\Ndi\\params"); an empty path is the
// key itself. Returns nothing for an empty name inside the path or a name
// longer than kMaxKeyNameLength.
std::optional<std::vector<std::string_view>> splitKeyPath(std::string_view path);

} // namespace lumitra::platform::registry_detail
