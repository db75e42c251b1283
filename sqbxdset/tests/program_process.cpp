/*
 * Starts a built program as a child process with posix_spawn, tracks it by pid until it is reaped,
 * and polls the platform's window list for windows with a given title. The first time running()
 * reaps the child, ProgramProcess stores the exit code in status_. After that, waitForExit,
 * running and the destructor all return early and make no further waitpid or kill on that pid. All
 * three waits poll at the same interval, so a wait can run up to one interval past its deadline.
 */
#include "program_process.h"

#include <csignal>
#include <cstdlib>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so that the child inherits the test process's environment unchanged.
extern char** environ;

namespace lumitra::sqbxdset::testing {

namespace {

constexpr milliseconds kPoll{20};

}  // namespace

std::filesystem::path builtProgram(std::string_view name) {
    const char* directory = std::getenv("LUMITRA_BIN_DIR");
    // Without LUMITRA_BIN_DIR, program names resolve against the current working directory.
    return std::filesystem::path(directory ? directory : ".") / std::string(name);
}

std::unique_ptr<ProgramProcess> ProgramProcess::start(const std::filesystem::path& program) {
    const std::string path = program.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = -1;
    // posix_spawn, unlike posix_spawnp, does no PATH search, so the path must name the file
    // itself. A failed spawn returns null rather than an object holding pid -1.
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return nullptr;
    return std::unique_ptr<ProgramProcess>(new ProgramProcess(pid));
}

ProgramProcess::~ProgramProcess() {
    // Once the child has been reaped, its pid may belong to another process, so it is neither
    // killed nor waited on again.
    if (status_) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

bool ProgramProcess::running() {
    if (status_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // A child ended by a signal maps to 128 plus the signal number, as a shell reports it:
        // SIGKILL (9) gives 137.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

std::optional<int> ProgramProcess::waitForExit(milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        // The deadline is checked only after running(), so a child that exits right at the
        // deadline still reports its status.
        if (std::chrono::steady_clock::now() > end) return std::nullopt;
        std::this_thread::sleep_for(kPoll);
    }
    // Here status_ always holds a value, because running() returns false only after storing one.
    return status_;
}

std::optional<platform::WindowRef> awaitWindow(std::string_view title, milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (auto window = platform::findWindow(title)) return window;
        std::this_thread::sleep_for(kPoll);
    }
    return std::nullopt;
}

bool awaitNoWindow(std::string_view title, milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (!platform::findWindow(title)) return true;
        std::this_thread::sleep_for(kPoll);
    }
    return false;
}

std::vector<platform::WindowRef> windowsTitled(std::string_view title) {
    std::vector<platform::WindowRef> found;
    for (auto& window : platform::listWindows())
        if (window.title == title) found.push_back(window);
    return found;
}

}  // namespace lumitra::sqbxdset::testing
