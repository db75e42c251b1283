/*
 * Starts a program with posix_spawn in the test's environment plus extra variables, and keeps its
 * pid, its status once reaped, and either two output files or two pipe ends. A child is reaped
 * only through reaped(), which polls a non-blocking waitpid, and the first reap stores the status
 * in status_. After that, signals are no longer sent and waits return at once. readLine keeps pipe
 * output in pendingOutput_ between calls, and the destructor kills, reaps and then closes the pipe
 * ends. runToEnd uses the same object for a program run to its end.
 */
#include "lumitra/testsupport/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string_view>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

// The POSIX process environment, which the program declares itself; childEnvironment copies the
// test's variables from it.
extern char** environ;

namespace lumitra::testsupport {

namespace {

namespace fs = std::filesystem;

// A missing file gives "", since the failed stream makes both iterators meet at once; binary mode
// keeps the bytes as written.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Without LUMITRA_ROOT the child's output files go to the system's temporary directory.
fs::path outputDirectory() {
    const char* root = std::getenv("LUMITRA_ROOT");
    return root ? fs::path(root) : fs::temp_directory_path();
}

// A name with a slash is used as given ("/bin/sh"); any other becomes LUMITRA_BIN_DIR/name,
// because posix_spawn does not search PATH.
std::string programPath(const std::string& program) {
    if (program.find('/') != std::string::npos)
        return program;
    return builtProgram(program).string();
}

// "A=1" gives "A"; an entry with no '=' gives the whole entry.
std::string nameOf(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

// The test's own variables, less those the extra entries replace, then the
// extra entries.
std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
    // Example: environ "A=1", "B=2" with extra "B=3" gives "A=1", "B=3"; the extra entries come
    // last.
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string variable(*entry);
        bool replaced = false;
        for (const auto& added : extra)
            replaced = replaced || nameOf(added) == nameOf(variable);
        if (!replaced)
            variables.push_back(std::move(variable));
    }
    variables.insert(variables.end(), extra.begin(), extra.end());
    return variables;
}

// The pointers point into the strings' own buffers, so `words` must outlive their use and stay
// unchanged; the final nullptr ends the argv or envp list.
std::vector<char*> pointersTo(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (auto& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// `exit 3` gives 3; death by SIGKILL (9) gives 137. Without WUNTRACED, waitpid reports only exited
// or signalled children.
int statusOf(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

} // namespace

// Without LUMITRA_BIN_DIR the path is relative to the current directory.
fs::path builtProgram(const std::string& name) {
    const char* binDir = std::getenv("LUMITRA_BIN_DIR");
    return fs::path(binDir ? binDir : ".") / name;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment, Streams streams) {
    // The counter is shared by every thread. The pid and the counter together keep names apart
    // within a process and between processes that share one root, e.g. "child-1234-0.out".
    static std::atomic<int> number{0};
    std::string tag = std::to_string(::getpid()) + "-" + std::to_string(number++);
    outPath_ = (outputDirectory() / ("child-" + tag + ".out")).string();
    errPath_ = (outputDirectory() / ("child-" + tag + ".err")).string();

    std::vector<std::string> words{programPath(program)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = pointersTo(words);
    std::vector<std::string> variables = childEnvironment(environment);
    std::vector<char*> envp = pointersTo(variables);

    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    // O_CLOEXEC keeps the pipe ends out of the child. The dup2 copies onto 0 and 1 do not carry
    // the flag, so the child holds only those. If a pipe cannot be made, the object stays
    // unstarted.
    if (streams == Streams::Pipes && (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0))
        return;

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (streams == Streams::Pipes) {
        ::posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        ::posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    } else {
        ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                           0600);
    }
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = -1;
    // If the spawn reports failure, pid_ stays -1, so started() is false and every wait returns
    // nothing.
    if (::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
        pid_ = child;
    ::posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends. Otherwise its own write end of fromChild would keep
    // readLine from ever seeing the end of output after the child exits.
    if (streams == Streams::Pipes) {
        ::close(toChild[0]);
        ::close(fromChild[1]);
        input_ = toChild[1];
        output_ = fromChild[0];
    }
}

// Kills first, which does nothing for a child already reaped or never started; this can wait up to
// kPatience for the reap.
ChildProcess::~ChildProcess() {
    kill();
    closeInput();
    if (output_ >= 0)
        ::close(output_);
}

// Loops because a write may take only part of the bytes, and retries after EINTR. Once the input
// is closed the result is false, even for empty bytes.
bool ChildProcess::writeInput(const std::string& bytes) {
    std::string_view left = bytes;
    while (input_ >= 0 && !left.empty()) {
        ssize_t written = ::write(input_, left.data(), left.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        left.remove_prefix(static_cast<size_t>(written));
    }
    return input_ >= 0;
}

// Repeated calls are harmless; input_ at -1 marks it closed.
void ChildProcess::closeInput() {
    if (input_ >= 0)
        ::close(input_);
    input_ = -1;
}

// Lines already in pendingOutput_ are served before reading, so one read holding several lines
// serves several calls. Text after the last newline is not returned at the end of the output.
std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (size_t newline = pendingOutput_.find('\n'); newline != std::string::npos) {
            std::string line = pendingOutput_.substr(0, newline);
            pendingOutput_.erase(0, newline + 1);
            return line;
        }
        // Rounding up keeps a sub-millisecond remainder from becoming a zero poll timeout; once
        // nothing remains, the result is nothing.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (output_ < 0 || left.count() <= 0)
            return std::nullopt;
        pollfd ready{output_, POLLIN, 0};
        // A timeout or an interrupted poll goes round again and recomputes the time left.
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        ssize_t got = ::read(output_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // 0 means every write end is closed, which is the end of the output.
        if (got <= 0)
            return std::nullopt;
        pendingOutput_.append(buffer, static_cast<size_t>(got));
    }
}

// Nothing is sent after the reap, because the pid may then belong to another process.
void ChildProcess::sendSignal(int signalNumber) {
    if (pid_ > 0 && !status_)
        ::kill(pid_, signalNumber);
}

void ChildProcess::kill() {
    sendSignal(SIGKILL);
    waitForExit();
}

bool ChildProcess::reaped(int waitOptions) {
    int waitStatus = 0;
    // With WNOHANG, waitpid gives 0 while the child runs and -1 on error; both leave status_
    // empty.
    if (::waitpid(pid_, &waitStatus, waitOptions) != pid_)
        return false;
    status_ = statusOf(waitStatus);
    return true;
}

// Checking can reap: a child found ended is reaped here and its status kept.
bool ChildProcess::running() { return pid_ > 0 && !status_ && !reaped(WNOHANG); }

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds deadline) {
    if (pid_ <= 0 || status_)
        return status_;
    // Even a 0ms deadline checks once, because waitUntil calls the condition before it looks at
    // the clock.
    waitUntil([&] { return reaped(WNOHANG); }, deadline);
    return status_;
}

std::string ChildProcess::standardOutput() const {
    return readFile(outPath_);
}

std::string ChildProcess::standardError() const {
    return readFile(errPath_);
}

RunResult runToEnd(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment) {
    // The child uses files, not pipes. status stays -1 unless the child is reaped within
    // kPatience.
    ChildProcess child(program, arguments, environment);
    RunResult result;
    if (auto status = child.waitForExit())
        result.status = *status;
    // This does nothing for an ended child; otherwise it ends and reaps it, so the output files
    // are complete when read.
    child.kill();
    result.out = child.standardOutput();
    result.err = child.standardError();
    return result;
}

// The condition is called at least once, then every 10ms: with 30ms, about four calls before it
// gives false.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace lumitra::testsupport
