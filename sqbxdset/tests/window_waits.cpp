/*
 * Polls the platform's window list with testsupport's waitUntil until a window with the exact
 * title appears or disappears, or the deadline passes.
 */
#include "window_waits.h"

namespace lumitra::sqbxdset::testing {

std::optional<platform::WindowRef> awaitWindow(std::string_view title, milliseconds deadline) {
    std::optional<platform::WindowRef> window;
    // The window is assigned inside the predicate, so the caller gets the match itself, and after
    // a timeout the window is empty.
    testsupport::waitUntil([&] { return (window = platform::findWindow(title)).has_value(); }, deadline);
    return window;
}

bool awaitNoWindow(std::string_view title, milliseconds deadline) {
    return testsupport::waitUntil([&] { return !platform::findWindow(title); }, deadline);
}

std::vector<platform::WindowRef> windowsTitled(std::string_view title) {
    std::vector<platform::WindowRef> found;
    for (auto& window : platform::listWindows())
        if (window.title == title)
            found.push_back(window);
    return found;
}

} // namespace lumitra::sqbxdset::testing
