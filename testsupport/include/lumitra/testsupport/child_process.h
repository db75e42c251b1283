#pragma once
// A program run as a child process of the test, in the test's environment
// (LUMITRA_ROOT and the rest are inherited, with any extra variables the test
// gives). The child is killed and reaped when the object goes, so a failed
// test leaves nothing running.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumitra::testsupport {

// A generous deadline: the machine is shared and slow at times.
inline constexpr std::chrono::milliseconds kPatience{20000};

class ChildProcess {
public:
    // Starts `program` from LUMITRA_BIN_DIR (or the path itself when it has a
    // slash) with the arguments. `environment` holds "NAME=value" entries that
    // are added to the test's own, replacing a variable of the same name.
    // Standard input is empty; standard output and error go to files in the
    // test's environment root.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Whether it has started and not yet ended; an ended child is reaped.
    bool running();

    void sendSignal(int signalNumber);
    // Ends it at once (SIGKILL) and reaps it.
    void kill();
    // The exit status (128 + signal for a signal), or nothing if it did not
    // end before the deadline.
    std::optional<int> waitForExit(std::chrono::milliseconds deadline = kPatience);

    std::string standardOutput() const;
    std::string standardError() const;

private:
    bool reaped(int waitOptions);

    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string outPath_;
    std::string errPath_;
};

// Where a built program is: LUMITRA_BIN_DIR/name.
std::filesystem::path builtProgram(const std::string& name);

// The output and status of a program run to its end.
struct RunResult {
    int status = -1;  // -1: it did not start, or did not end in time (it is killed)
    std::string out;
    std::string err;
};
RunResult runToEnd(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment = {});

// Polls the condition until it holds or the deadline passes: the one wait
// of the tests, wherever they await something another thread or process
// does.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = kPatience);

} // namespace lumitra::testsupport
