// Several processes on one store: concurrent writers and writers killed in
// the middle of a write. The writer is platform_registry_writer.

#include "registry_test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

extern char** environ;

namespace lumitra::platform {
namespace {

using testing::TemporaryRegistry;
using Clock = std::chrono::steady_clock;

constexpr auto kGenerousDeadline = std::chrono::seconds(60);

// A running writer process with a pipe to its standard input and one from
// its standard output.
class WriterProcess {
public:
    WriterProcess(const std::filesystem::path& root, const std::string& prefix, unsigned count) {
        int input[2], output[2];
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        std::string program = LUMITRA_REGISTRY_WRITER;
        std::string rootText = root.string(), countText = std::to_string(count);
        char* argv[] = {program.data(), rootText.data(), const_cast<char*>(prefix.c_str()), countText.data(), nullptr};
        int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        input_ = input[1];
        output_ = output[0];
        if (spawned != 0)
            throw std::runtime_error("cannot start " + program);
    }
    ~WriterProcess() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitForExit();
        }
        close(input_);
        close(output_);
    }

    void start() {
        char go = 'g';
        ASSERT_EQ(write(input_, &go, 1), 1);
    }

    // Reads reported names until at least count lines are complete or the
    // output ends; false when the deadline passes first.
    bool readLines(size_t count, Clock::time_point deadline) {
        while (lines_.size() < count) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd ready{output_, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(left)) <= 0)
                continue;
            char buffer[4096];
            ssize_t got = read(output_, buffer, sizeof buffer);
            if (got <= 0)
                return true;  // end of output
            pending_.append(buffer, static_cast<size_t>(got));
            for (size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1))
                lines_.push_back(pending_.substr(0, end));
        }
        return true;
    }

    // The exit status, or -1 for a process ended by a signal.
    std::optional<int> waitForExit(Clock::time_point deadline = Clock::now() + kGenerousDeadline) {
        while (Clock::now() < deadline) {
            int status = 0;
            pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }

    void killNow() { kill(pid_, SIGKILL); }

    // Every name reported on a complete line.
    const std::vector<std::string>& lines() const { return lines_; }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool exited_ = false;
    std::string pending_;
    std::vector<std::string> lines_;
};

std::string integrityOf(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

// The index in a reported name ("w12" -> 12).
unsigned indexOf(const std::string& name, const std::string& prefix) {
    return static_cast<unsigned>(std::stoul(name.substr(prefix.size())));
}

void expectWritten(const std::string& prefix, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        auto key = RegistryKey::open(Hive::CurrentUser, testing::writerKeyPath(prefix, indexOf(name, prefix)));
        ASSERT_TRUE(key) << name;
        RegistryError error = RegistryError::None;
        auto value = key->query(name, &error);
        ASSERT_TRUE(value) << name << ": " << toString(error);
        EXPECT_EQ(value->data, testing::writerData(name)) << name;
    }
}

TEST(RegistryProcesses, TwoWritersAtOnceLoseNothing) {
    TemporaryRegistry registry;
    constexpr unsigned kValuesEach = 400;
    WriterProcess first(registry.root(), "a", kValuesEach);
    WriterProcess second(registry.root(), "b", kValuesEach);
    first.start();
    second.start();

    auto deadline = Clock::now() + kGenerousDeadline;
    ASSERT_TRUE(first.readLines(kValuesEach, deadline));
    ASSERT_TRUE(second.readLines(kValuesEach, deadline));
    EXPECT_EQ(first.waitForExit(deadline), 0);
    EXPECT_EQ(second.waitForExit(deadline), 0);
    ASSERT_EQ(first.lines().size(), kValuesEach);
    ASSERT_EQ(second.lines().size(), kValuesEach);

    expectWritten("a", first.lines());
    expectWritten("b", second.lines());
    auto writers = RegistryKey::open(Hive::CurrentUser, "Software\\Writers");
    ASSERT_TRUE(writers);
    EXPECT_EQ(writers->subkeyNames().size(), 2 * kValuesEach / 50);
    EXPECT_EQ(integrityOf(registry.file()), "ok");
}

TEST(RegistryProcesses, AWriterKilledAtAnyMomentKeepsEveryCommittedValue) {
    TemporaryRegistry registry;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    for (int round = 0; round < 6; ++round) {
        const std::string prefix = "r" + std::to_string(round) + "_";
        WriterProcess writer(registry.root(), prefix, 0);
        writer.start();
        const size_t reported = std::uniform_int_distribution<size_t>(1, 60)(random);
        ASSERT_TRUE(writer.readLines(reported, Clock::now() + kGenerousDeadline));
        // Lands the kill at a random point of one of the next writes.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        writer.killNow();
        ASSERT_EQ(writer.waitForExit(), -1);
        ASSERT_TRUE(writer.readLines(SIZE_MAX, Clock::now() + kGenerousDeadline));

        ASSERT_EQ(integrityOf(registry.file()), "ok") << "round " << round;
        expectWritten(prefix, writer.lines());
        // The next write after a kill goes through as usual.
        auto key = RegistryKey::create(Hive::CurrentUser, "Software\\After " + prefix);
        ASSERT_TRUE(key);
        EXPECT_TRUE(key->set("x", RegistryValue::number(1)));
    }
}

} // namespace
} // namespace lumitra::platform
