#pragma once
// What the window tests share: a fresh environment for the test process, the
// helper program that publishes windows (platform_windows_child) started as a
// real process, and waiting for things with a deadline.

#include "lumitra/platform/windows.h"
#include "lumitra/testsupport/child_process.h"
#include "lumitra/testsupport/temporary_root.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace windows_test {

using namespace std::chrono_literals;

using lumitra::testsupport::kPatience;
using lumitra::testsupport::waitUntil;

// The environment root of this test process (testsupport's); LUMITRA_ROOT
// names it, so helper programs share it.
const std::filesystem::path& testRoot();

// The window of that title once it is published, within the deadline.
std::optional<lumitra::platform::WindowRef> awaitWindow(const std::string& title,
                                                        std::chrono::milliseconds timeout = kPatience);
bool awaitNoWindow(const std::string& title, std::chrono::milliseconds timeout = kPatience);

// The lines the helper's windows have written to their log (commands they ran).
std::vector<std::string> loggedLines();
bool logged(const std::string& line);

// The helper program as a child process with pipes to its standard input
// and output, killed when the object goes.
class Child : public lumitra::testsupport::ChildProcess {
public:
    explicit Child(const std::vector<std::string>& arguments)
        : ChildProcess(LUMITRA_WINDOWS_CHILD, arguments, {}, lumitra::testsupport::Streams::Pipes) {}
    // Its exit status (or 128 + signal), once it has ended.
    std::optional<int> awaitExit(std::chrono::milliseconds timeout = kPatience) { return waitForExit(timeout); }
};

} // namespace windows_test
