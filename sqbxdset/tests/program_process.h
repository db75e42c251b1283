#pragma once
// A built program started as a process of its own, in the test's
// environment, and the waits a test makes on it and on its windows.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumitra/platform/windows.h"

namespace lumitra::sqbxdset::testing {

using std::chrono::milliseconds;
inline constexpr milliseconds kProcessDeadline{20000};

// The directory of the built programs ($LUMITRA_BIN_DIR).
std::filesystem::path builtProgram(std::string_view name);

class ProgramProcess {
public:
    // Starts the program with the test process's environment (and so its
    // LUMITRA_ROOT and QT_QPA_PLATFORM).
    static std::unique_ptr<ProgramProcess> start(const std::filesystem::path& program);
    // Kills the program if it still runs.
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The exit status once it has ended, or nothing at the deadline.
    std::optional<int> waitForExit(milliseconds timeout = kProcessDeadline);
    bool running();

private:
    explicit ProgramProcess(pid_t pid) : pid_(pid) {}
    pid_t pid_;
    std::optional<int> status_;
};

// The window with the exact title once it exists, or nothing at the deadline.
std::optional<platform::WindowRef> awaitWindow(std::string_view title, milliseconds timeout = kProcessDeadline);
// Whether the window of that title is gone by the deadline.
bool awaitNoWindow(std::string_view title, milliseconds timeout = kProcessDeadline);
// The published windows with the exact title.
std::vector<platform::WindowRef> windowsTitled(std::string_view title);

}  // namespace lumitra::sqbxdset::testing
