#pragma once
// Built programs run as children of a test, with their output in files, and
// the polling waits the tests make instead of sleeping.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumitra::fpanel::testing {

inline constexpr std::chrono::milliseconds kGenerousDeadline{20000};

// Polls the condition every 10 ms until it holds or the deadline passes.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds deadline = kGenerousDeadline);

// A built program ($LUMITRA_BIN_DIR/name).
std::filesystem::path builtProgram(const std::string& name);
std::string fileText(const std::filesystem::path& path);
std::vector<std::string> fileLines(const std::filesystem::path& path);

class ChildProcess {
public:
    // Starts the program with the test's environment (and so its
    // LUMITRA_ROOT), its standard output and error in files of
    // `outputDirectory`.
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& outputDirectory);
    // Kills it if it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    bool running();
    // The exit status (128 + signal for a signal), or nothing at the deadline.
    std::optional<int> waitForExit(std::chrono::milliseconds deadline = kGenerousDeadline);
    void terminate();
    std::string standardOutput() const { return fileText(outPath_); }
    std::string standardError() const { return fileText(errPath_); }

private:
    void reap(int options);
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::filesystem::path outPath_;
    std::filesystem::path errPath_;
};

struct RunResult {
    std::optional<int> status;
    std::string out;
    std::string err;
};
RunResult runToEnd(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& outputDirectory);

} // namespace lumitra::fpanel::testing
