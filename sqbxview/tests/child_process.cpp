/*
 * Starts a program from LUMITRA_BIN_DIR with posix_spawn. Its stdin comes from /dev/null, and its
 * stdout and stderr go to files under LUMITRA_ROOT, or /tmp when that is unset. waitForExit polls
 * waitpid without blocking and caches the status. Once the status is cached, sendSignal and the
 * destructor leave the pid alone; before that, the destructor kills and reaps the child. runToEnd
 * and waitUntil build on this for tests that run a program to its end or poll for a condition.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

fs::path outputDirectory() {
    const char* root = std::getenv("LUMITRA_ROOT");
    return fs::path(root ? root : "/tmp");
}

} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
    // The static counter and the pid together keep file names apart between objects and between
    // test processes. For example, the third child of pid 4242 writes child-4242-2.out.
    static std::atomic<int> number{0};
    std::string tag = std::to_string(::getpid()) + "-" + std::to_string(number++);
    outPath_ = (outputDirectory() / ("child-" + tag + ".out")).string();
    errPath_ = (outputDirectory() / ("child-" + tag + ".err")).string();

    const char* binDir = std::getenv("LUMITRA_BIN_DIR");
    std::string path = (fs::path(binDir ? binDir : ".") / program).string();
    std::vector<std::string> words{path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // argv points into words, so words must outlive the posix_spawn call. argv[0] is the full
    // path.
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = -1;
    // On failure pid_ stays -1, so started() is false and signals, waiting and the destructor do
    // nothing.
    if (::posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ) == 0)
        pid_ = child;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        // Retries only when a signal interrupts the wait, so the killed child is reaped and leaves
        // no zombie.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void ChildProcess::sendSignal(int signalNumber) {
    if (pid_ > 0 && !status_)
        ::kill(pid_, signalNumber);
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds deadline) {
    // Once status_ is set the child is already reaped, so the cached value is returned instead of
    // calling waitpid again on a pid that may have been reused.
    if (pid_ <= 0 || status_)
        return status_;
    auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // A child killed by a signal gives 128 plus the signal number. For example, SIGKILL
            // (9) gives 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

std::string ChildProcess::standardOutput() const {
    return readFile(outPath_);
}

std::string ChildProcess::standardError() const {
    return readFile(errPath_);
}

RunResult runToEnd(const std::string& program, const std::vector<std::string>& arguments) {
    ChildProcess child(program, arguments);
    RunResult result;
    // If the child is still running after 20 s, status stays -1, the output read is whatever it
    // has written so far, and the child is killed when child goes out of scope.
    if (auto status = child.waitForExit())
        result.status = *status;
    result.out = child.standardOutput();
    result.err = child.standardError();
    return result;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (true) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
