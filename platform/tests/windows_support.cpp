#include "windows_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

extern char** environ;

namespace windows_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path& testRoot() {
    static const fs::path root = [] {
        char pattern[] = "/tmp/lumitra-windows-XXXXXX";
        fs::path made(::mkdtemp(pattern));
        ::setenv("LUMITRA_ROOT", made.c_str(), 1);
        // Windows of this process and of the helpers are never on a screen.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return made;
    }();
    return root;
}

namespace {

// Every test process starts in a fresh environment and leaves none behind.
class FreshRoot : public ::testing::Environment {
public:
    void SetUp() override { testRoot(); }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(testRoot(), ignored);
    }
};

[[maybe_unused]] const auto* const freshRoot = ::testing::AddGlobalTestEnvironment(new FreshRoot);

} // namespace

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
}

std::optional<lumitra::platform::WindowRef> awaitWindow(const std::string& title, std::chrono::milliseconds timeout) {
    std::optional<lumitra::platform::WindowRef> found;
    waitUntil([&] { return (found = lumitra::platform::findWindow(title)).has_value(); }, timeout);
    return found;
}

bool awaitNoWindow(const std::string& title, std::chrono::milliseconds timeout) {
    return waitUntil([&] { return !lumitra::platform::findWindow(title); }, timeout);
}

std::vector<std::string> loggedLines() {
    std::vector<std::string> lines;
    std::ifstream log(testRoot() / "windows.log");
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    return lines;
}

bool logged(const std::string& line) {
    for (const auto& entry : loggedLines())
        if (entry == line)
            return true;
    return false;
}

Child::Child(std::vector<std::string> arguments) {
    testRoot();  // the child inherits LUMITRA_ROOT
    int toChild[2];
    int fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);

    arguments.insert(arguments.begin(), LUMITRA_WINDOWS_CHILD);
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    input_ = toChild[1];
    output_ = fromChild[0];
}

Child::~Child() {
    kill();
    if (input_ >= 0)
        ::close(input_);
    if (output_ >= 0)
        ::close(output_);
}

std::optional<std::string> Child::readLine(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        if (size_t end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd entry{output_, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[256];
        ssize_t got = ::read(output_, buffer, sizeof buffer);
        if (got <= 0)
            return std::nullopt;
        pending_.append(buffer, static_cast<size_t>(got));
    }
}

void Child::closeInput() {
    if (input_ >= 0)
        ::close(input_);
    input_ = -1;
}

void Child::kill() {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        awaitExit();
    }
}

std::optional<int> Child::awaitExit(std::chrono::milliseconds timeout) {
    if (status_ || pid_ <= 0)
        return status_;
    waitUntil(
        [&] {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) != pid_)
                return false;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        },
        timeout);
    return status_;
}

} // namespace windows_test

// Fontconfig, loaded by Qt, keeps a cache it never frees; that is not ours to
// report when the leak checker runs.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
