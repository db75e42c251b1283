// Several processes on one store: concurrent writers and writers killed in
// the middle of a write. The writer is platform_registry_writer.

#include "registry_test_support.h"

#include "lumitra/testsupport/child_process.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>

#include <chrono>
#include <random>
#include <thread>

namespace lumitra::platform {
namespace {

using testing::TemporaryRegistry;
using Clock = std::chrono::steady_clock;

constexpr auto kGenerousDeadline = std::chrono::seconds(60);

// A running writer process with a pipe to its standard input and one from
// its standard output.
class WriterProcess {
public:
    WriterProcess(const std::filesystem::path& root, const std::string& prefix, unsigned count)
        : child_(LUMITRA_REGISTRY_WRITER, {root.string(), prefix, std::to_string(count)}, {},
                 testsupport::Streams::Pipes) {
        if (!child_.started())
            throw std::runtime_error("cannot start " + std::string(LUMITRA_REGISTRY_WRITER));
    }

    void start() { ASSERT_TRUE(child_.writeInput("g")); }

    // Reads reported names until at least count lines are complete or the
    // output ends; false when the deadline passes first.
    bool readLines(size_t count, Clock::time_point deadline) {
        while (lines_.size() < count) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            auto line = child_.readLine(left);
            if (!line)
                return Clock::now() < deadline;  // before the deadline: the output ended
            lines_.push_back(std::move(*line));
        }
        return true;
    }

    // The exit status (128 + signal for a process ended by a signal).
    std::optional<int> waitForExit(Clock::time_point deadline = Clock::now() + kGenerousDeadline) {
        return child_.waitForExit(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()));
    }

    void killNow() { child_.sendSignal(SIGKILL); }

    // Every name reported on a complete line.
    const std::vector<std::string>& lines() const { return lines_; }

private:
    testsupport::ChildProcess child_;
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
        ASSERT_EQ(writer.waitForExit(), 128 + SIGKILL);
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
