#pragma once
// A built program run as a child process of the test, in the test's
// environment (LUMITRA_ROOT is inherited). The child is killed and reaped
// when the object goes, so a failed test leaves nothing running.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

class ChildProcess {
public:
    // Starts LUMITRA_BIN_DIR/program with the arguments; stdout and stderr go
    // to files in the environment.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    void sendSignal(int signalNumber);
    // The exit status (128 + signal for a signal), or nothing if it did not
    // end before the deadline.
    std::optional<int> waitForExit(std::chrono::milliseconds deadline = std::chrono::seconds(20));

    std::string standardOutput() const;
    std::string standardError() const;

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string outPath_, errPath_;
};

// The output and status of a program run to its end.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};
RunResult runToEnd(const std::string& program, const std::vector<std::string>& arguments);

// Polls the condition until it holds or the deadline passes.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(20));
