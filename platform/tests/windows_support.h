#pragma once
// What the window tests share: a fresh environment for the test process, the
// helper program that publishes windows (platform_windows_child) started as a
// real process, and waiting for things with a deadline.

#include "lumitra/platform/windows.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace windows_test {

using namespace std::chrono_literals;

// A generous deadline: the machine is shared and slow at times.
inline constexpr std::chrono::milliseconds kPatience = 20s;

// The environment root of this test process, made fresh when first asked
// for; LUMITRA_ROOT names it, so helper programs share it.
const std::filesystem::path& testRoot();

// Polls until the condition holds or the deadline passes.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kPatience);

// The window of that title once it is published, within the deadline.
std::optional<lumitra::platform::WindowRef> awaitWindow(const std::string& title,
                                                        std::chrono::milliseconds timeout = kPatience);
bool awaitNoWindow(const std::string& title, std::chrono::milliseconds timeout = kPatience);

// The lines the helper's windows have written to their log (commands they ran).
std::vector<std::string> loggedLines();
bool logged(const std::string& line);

// The helper program as a child process, killed when the object goes.
class Child {
public:
    explicit Child(std::vector<std::string> arguments);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // One line of its standard output, without the newline.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout = kPatience);
    void closeInput();
    void kill();
    // Its exit status (or 128 + signal), once it has ended.
    std::optional<int> awaitExit(std::chrono::milliseconds timeout = kPatience);

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
    std::optional<int> status_;
};

} // namespace windows_test
