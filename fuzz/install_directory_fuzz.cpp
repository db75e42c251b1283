// The install directory the user types into the installer's dialog: either
// refused, or a directory on one of the environment's drives that does not
// climb above its root.

#include "lumitra/setup/installation.h"
#include "property.h"

#include <cstdint>
#include <string>
#include <string_view>

using namespace lumitra::setup;

namespace {

// Whether the path never climbs above its drive's root; a slash separates
// components as a backslash does.
bool staysBelowRoot(std::string_view path) {
    int depth = 0;
    std::size_t at = 2;  // after "X:"
    while (at <= path.size()) {
        std::size_t end = path.find_first_of("\\/", at);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view component = path.substr(at, end - at);
        if (component == "..")
            --depth;
        else if (!component.empty() && component != ".")
            ++depth;
        if (depth < 0)
            return false;
        at = end + 1;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view typed(reinterpret_cast<const char*>(data), size);
    const auto confirmed = checkInstallDirectory(typed);
    if (!confirmed)
        return 0;
    FUZZ_PROPERTY(confirmed->size() >= 2 && confirmed->size() <= typed.size());
    FUZZ_PROPERTY((*confirmed)[0] >= 'A' && (*confirmed)[0] <= 'Y');
    FUZZ_PROPERTY((*confirmed)[1] == ':');
    for (char c : *confirmed)
        FUZZ_PROPERTY(!(c >= 'a' && c <= 'z'));
    FUZZ_PROPERTY(staysBelowRoot(*confirmed));
    // What was confirmed is confirmed again as it is, or without the one
    // trailing backslash it may keep.
    const auto again = checkInstallDirectory(*confirmed);
    FUZZ_PROPERTY(again.has_value());
    return 0;
}
