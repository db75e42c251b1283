/*
 * Starts a built program with posix_spawn, with standard input from /dev/null and standard output
 * and error written to numbered files in an output directory, then tracks it until it is reaped.
 * The constructor spawns the program. running() and waitForExit() poll waitpid without blocking
 * through reap(), which stores the exit status in status_ once. After that, later calls and the
 * destructor treat the child as gone. The destructor kills and reaps a child that has not been
 * seen to exit. runToEnd chains construction, a bounded wait and reading both files.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace lumitra::fpanel::testing {

// The condition is checked before the deadline, so a condition that already holds returns true
// even with a zero deadline. After each 10 ms sleep the condition is checked once more, even if
// the deadline has passed during that sleep.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::filesystem::path builtProgram(const std::string& name) {
    const char* bin = std::getenv("LUMITRA_BIN_DIR");
    // An unset or empty LUMITRA_BIN_DIR falls back to the current directory, so the name "fpanel"
    // gives "./fpanel".
    return std::filesystem::path(bin && *bin ? bin : ".") / name;
}

std::string fileText(const std::filesystem::path& path) {
    // A missing or unreadable file streams nothing, so the result is an empty string rather than
    // an error.
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> fileLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                           const std::filesystem::path& outputDirectory) {
    // The counter is shared by all instances, so each child gets its own file stem: the third
    // child of fpanel writes fpanel-3.out and fpanel-3.err. It is atomic so that children started
    // from several threads still get distinct numbers.
    static std::atomic<int> counter{0};
    const std::string stem =
        (outputDirectory / (program.filename().string() + "-" + std::to_string(++counter))).string();
    outPath_ = stem + ".out";
    errPath_ = stem + ".err";
    std::string path = program.string();
    // These are copies because posix_spawn takes non-const char pointers. path and words must
    // outlive the spawn call, since argv points into their buffers.
    std::vector<std::string> words(arguments);
    std::vector<char*> argv{path.data()};
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file actions run in the child before the program starts. Descriptor 0 reads /dev/null,
    // so the program never waits on the test's input. Descriptors 1 and 2 are truncated, so a
    // reused stem starts empty.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // On failure pid_ becomes -1, so started() is false and waitForExit() returns nothing instead
    // of waiting on a pid that does not exist.
    if (::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    // A set status_ means reap already collected the child, so its pid may belong to another
    // process and must not be killed.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void ChildProcess::reap(int options) {
    int status = 0;
    // status_ is set only when waitpid returns this child, so a WNOHANG call while the child runs
    // leaves it empty. A death by signal is stored as 128 plus the signal, so SIGKILL (9) gives
    // 137.
    if (::waitpid(pid_, &status, options) == pid_)
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool ChildProcess::running() {
    // Once status_ holds a value it never changes, so an exited child is not waited on again.
    if (pid_ <= 0 || status_)
        return false;
    reap(WNOHANG);
    return !status_;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds deadline) {
    if (pid_ <= 0)
        return std::nullopt;
    // The result of eventually is ignored: when the deadline passes first, status_ is still empty,
    // and that empty value is what is returned.
    eventually([this] { return !running(); }, deadline);
    return status_;
}

void ChildProcess::terminate() {
    if (pid_ > 0 && !status_)
        ::kill(pid_, SIGTERM);
}

RunResult runToEnd(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& outputDirectory) {
    ChildProcess child(program, arguments, outputDirectory);
    RunResult result;
    // If the program is still running at kGenerousDeadline, status stays empty, both files are
    // read as they stand, and the destructor kills the child on return.
    result.status = child.waitForExit();
    result.out = child.standardOutput();
    result.err = child.standardError();
    return result;
}

} // namespace lumitra::fpanel::testing
