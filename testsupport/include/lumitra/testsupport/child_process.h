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

// How a child's standard input and output are connected.
enum class Streams {
    Files,  // input empty, output into a file (standardOutput)
    Pipes,  // input a pipe the test writes and closes, output read line by line
};

class ChildProcess {
public:
    // Starts `program` from LUMITRA_BIN_DIR (or the path itself when it has a
    // slash) with the arguments. `environment` holds "NAME=value" entries that
    // are added to the test's own, replacing a variable of the same name.
    // Standard error goes to a file in the test's environment root; standard
    // input and output as `streams` says.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment = {}, Streams streams = Streams::Files);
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

    // With pipes: writes to the child's standard input; false once it is
    // closed or the child stopped reading.
    bool writeInput(const std::string& bytes);
    // With pipes: closes the child's standard input (it reads the end).
    void closeInput();
    // With pipes: the next line of its standard output, without the newline;
    // nothing at the deadline or at the end of the output.
    std::optional<std::string> readLine(std::chrono::milliseconds deadline = kPatience);

private:
    bool reaped(int waitOptions);

    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string outPath_;
    std::string errPath_;
    int input_ = -1;
    int output_ = -1;
    std::string pendingOutput_;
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
