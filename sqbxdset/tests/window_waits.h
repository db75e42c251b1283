#pragma once
// The waits a test makes on the program's windows, by title, with
// testsupport's wait and its deadline.

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "lumitra/platform/windows.h"
#include "lumitra/testsupport/child_process.h"

namespace lumitra::sqbxdset::testing {

using std::chrono::milliseconds;

// The window with the exact title once it exists, or nothing at the deadline.
std::optional<platform::WindowRef> awaitWindow(std::string_view title, milliseconds deadline = testsupport::kPatience);
// Whether the window of that title is gone by the deadline.
bool awaitNoWindow(std::string_view title, milliseconds deadline = testsupport::kPatience);
// The published windows with the exact title.
std::vector<platform::WindowRef> windowsTitled(std::string_view title);

} // namespace lumitra::sqbxdset::testing
