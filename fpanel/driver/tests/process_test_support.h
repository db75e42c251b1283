#pragma once
// Kept for the driver stand-in's own tests (standins/vmodemd), which include
// it from here; the suite's tests use testsupport through process_test.h.
//
// Process tests: a fresh temporary environment per test, the built programs
// run as children in it, and polling with a generous deadline instead of
// sleeping. Children are killed and reaped when their objects go, so a
// failed test leaves nothing running.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace lumitra::testing {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds kGenerousDeadline{20000};

class TemporaryRoot {
public:
    TemporaryRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumitra-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TemporaryRoot() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    TemporaryRoot(const TemporaryRoot&) = delete;
    TemporaryRoot& operator=(const TemporaryRoot&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Polls the condition until it holds or the deadline passes.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds deadline = kGenerousDeadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
}

inline std::vector<std::string> fileLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

inline std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A built program: LUMITRA_BIN_DIR/name, or the test's own directory's
// sibling bin/ when run by hand.
inline std::string programPath(const std::string& name) {
    if (const char* bin = std::getenv("LUMITRA_BIN_DIR"); bin && *bin)
        return std::string(bin) + "/" + name;
    return name;
}

class ChildProcess {
public:
    // Starts the program with its output in files of `outputDirectory`.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& outputDirectory) {
        static int counter = 0;
        std::string stem = (outputDirectory / (program + "-" + std::to_string(++counter))).string();
        outPath_ = stem + ".out";
        errPath_ = stem + ".err";
        std::string path = programPath(program);
        std::vector<char*> argv{path.data()};
        std::vector<std::string> copies(arguments);
        for (std::string& argument : copies)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProcess() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void sendSignal(int number) {
        if (pid_ > 0 && !status_)
            ::kill(pid_, number);
    }
    bool running() {
        if (pid_ <= 0 || status_)
            return false;
        reap(WNOHANG);
        return !status_;
    }
    // The exit status (128 + signal for a signal), or nothing if the program
    // did not end in time.
    std::optional<int> waitForExit(std::chrono::milliseconds deadline = kGenerousDeadline) {
        if (pid_ <= 0)
            return std::nullopt;
        eventually([this] { return !running(); }, deadline);
        return status_;
    }
    std::string standardOutput() const { return fileText(outPath_); }
    std::string standardError() const { return fileText(errPath_); }

private:
    void reap(int options) {
        int status = 0;
        if (::waitpid(pid_, &status, options) == pid_)
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string outPath_, errPath_;
};

struct RunResult {
    std::optional<int> status;
    std::string out;
    std::string err;
};

inline RunResult runToEnd(const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& outputDirectory) {
    ChildProcess child(program, arguments, outputDirectory);
    RunResult result;
    result.status = child.waitForExit();
    result.out = child.standardOutput();
    result.err = child.standardError();
    return result;
}

// Each test runs in a fresh environment that its children inherit
// (LUMITRA_ROOT), with a folder for their output.
class ProcessTest : public ::testing::Test {
protected:
    TemporaryRoot root;
    std::filesystem::path outputs;

    void SetUp() override {
        ASSERT_FALSE(root.path().empty());
        ::setenv("LUMITRA_ROOT", root.path().c_str(), 1);
        // Children with windows (the dial-up stand-in) run without a display.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        outputs = root.path() / "test-output";
        std::filesystem::create_directories(outputs);
    }

    std::unique_ptr<ChildProcess> start(const std::string& program, const std::vector<std::string>& arguments = {}) {
        auto child = std::make_unique<ChildProcess>(program, arguments, outputs);
        EXPECT_TRUE(child->started()) << program;
        return child;
    }
    RunResult run(const std::string& program, const std::vector<std::string>& arguments = {}) {
        return runToEnd(program, arguments, outputs);
    }
};

} // namespace lumitra::testing
