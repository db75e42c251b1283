#pragma once
// Just enough JSON for lumictl's --json output: strings escaped, objects and
// arrays written by the caller.

#include <string>
#include <string_view>

namespace lumitra::lumictl {

// A JSON string literal, quotes included. Bytes of UTF-8 text pass through;
// quotes, backslashes and control characters are escaped.
std::string jsonString(std::string_view text);

} // namespace lumitra::lumictl
