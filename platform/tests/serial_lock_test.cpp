// Exclusive ownership of a port, within a process and between processes.

#include "lumitra/platform/serial.h"
#include "serial_test_support.h"
#include "lumitra/testsupport/child_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace lumitra::platform {
namespace {

namespace fs = std::filesystem;
using testing::PseudoTerminal;
using testing::lockFileOf;
using testing::openInChildProcess;
using testing::PortHolderProcess;

// Formats the pid right-aligned in ten columns followed by a newline. For example, pid 4321 gives
// six spaces, "4321" and "\n", 11 characters, which fit the 16-byte buffer. Lock files are
// compared against this text.
std::string lockContentFor(pid_t pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
    return text;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Removes a lock file the test wrote, also when the test stops early, so no
// later user of the same pseudo-terminal number finds it.
class LockFileCleanup {
public:
    explicit LockFileCleanup(fs::path path) : path_(std::move(path)) {}
    // The error_code overload keeps the destructor from throwing when the file is already gone.
    ~LockFileCleanup() {
        std::error_code ec;
        fs::remove(path_, ec);
    }
    // Not copyable, so only one object removes a given file.
    LockFileCleanup(const LockFileCleanup&) = delete;
    LockFileCleanup& operator=(const LockFileCleanup&) = delete;

private:
    fs::path path_;
};

// Tests that write or read lock files skip that part when this directory is not writable.
bool lockDirectoryWritable() {
    return ::access("/run/lock", W_OK) == 0;
}

// The lock follows the device, not the name: the port mapped as COM2 onto the same device is
// refused as busy too.
TEST(SerialLock, SecondOpenInTheSameProcessIsRefused) {
    PseudoTerminal line;
    ASSERT_TRUE(line.valid());
    auto holder = SerialPort::openDevice(line.slavePath());
    ASSERT_NE(holder, nullptr);

    SerialError error = SerialError::None;
    EXPECT_EQ(SerialPort::openDevice(line.slavePath(), &error), nullptr);
    EXPECT_EQ(error, SerialError::PortBusy);

    ASSERT_TRUE(SerialPort::mapPort("COM2", line.slavePath()));
    error = SerialError::None;
    EXPECT_EQ(SerialPort::open("COM2", &error), nullptr);
    EXPECT_EQ(error, SerialError::PortBusy);
}

TEST(SerialLock, PortIsFreeAgainAfterClose) {
    PseudoTerminal line;
    ASSERT_TRUE(line.valid());
    // The returned port is a temporary and is destroyed at the end of this statement, which closes
    // the device again.
    ASSERT_NE(SerialPort::openDevice(line.slavePath()), nullptr);  // opened and closed at once
    SerialError error = SerialError::IoError;
    EXPECT_NE(SerialPort::openDevice(line.slavePath(), &error), nullptr);
    EXPECT_EQ(error, SerialError::None);
}

TEST(SerialLock, OpenInAnotherProcessIsRefusedWhileHeld) {
    PseudoTerminal line;
    ASSERT_TRUE(line.valid());
    auto holder = SerialPort::openDevice(line.slavePath());
    ASSERT_NE(holder, nullptr);
    // A child process cannot open the device while this process holds it. Once holder is reset, it
    // can.
    EXPECT_EQ(openInChildProcess(line.slavePath()), SerialError::PortBusy);

    holder.reset();
    EXPECT_EQ(openInChildProcess(line.slavePath()), SerialError::None);
}

// The holder process is killed, so it cannot release the port itself. The next open must still
// succeed, and the lock file must then name this process.
TEST(SerialLock, PortOfAKilledHolderCanBeOpened) {
    PseudoTerminal line;
    ASSERT_TRUE(line.valid());
    PortHolderProcess holder(line.slavePath());
    ASSERT_EQ(holder.openResult(), SerialError::None);

    SerialError error = SerialError::None;
    EXPECT_EQ(SerialPort::openDevice(line.slavePath(), &error), nullptr);
    EXPECT_EQ(error, SerialError::PortBusy);

    holder.kill();
    auto port = SerialPort::openDevice(line.slavePath(), &error);
    ASSERT_NE(port, nullptr) << toString(error);
    if (lockDirectoryWritable()) {
        EXPECT_EQ(readFile(lockFileOf(line.slavePath())), lockContentFor(::getpid()));
    }
}

// The lock file holds this process's pid while the port is open and is removed on close.
TEST(SerialLock, LockFileNamesTheHolderWhileOpen) {
    if (!lockDirectoryWritable())
        GTEST_SKIP() << "/run/lock is not writable here";
    PseudoTerminal line;
    ASSERT_TRUE(line.valid());
    fs::path lockFile = lockFileOf(line.slavePath());
    {
        auto port = SerialPort::openDevice(line.slavePath());
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(readFile(lockFile), lockContentFor(::getpid()));
    }
    EXPECT_FALSE(fs::exists(lockFile));
}

// A live process named in the lock file keeps the port busy even without the flock. The refused
// open must leave that file untouched.
TEST(SerialLock, LockFileOfAnotherProgramHoldingThePortKeepsItBusy) {
    if (!lockDirectoryWritable())
        GTEST_SKIP() << "/run/lock is not writable here";
    PseudoTerminal line;
    ASSERT_TRUE(line.valid());
    // Another serial tool: holds the device without our flock, and says so in
    // the lock file.
    PortHolderProcess tool(line.slavePath(), PortHolderProcess::OpenWith::PlainOpen);
    ASSERT_EQ(tool.openResult(), SerialError::None);
    fs::path lockFile = lockFileOf(line.slavePath());
    LockFileCleanup cleanup(lockFile);
    std::ofstream(lockFile) << lockContentFor(tool.pid());

    SerialError error = SerialError::None;
    EXPECT_EQ(SerialPort::openDevice(line.slavePath(), &error), nullptr);
    EXPECT_EQ(error, SerialError::PortBusy);
    EXPECT_EQ(readFile(lockFile), lockContentFor(tool.pid()));
}

TEST(SerialLock, StaleLockFilesAreTakenOver) {
    if (!lockDirectoryWritable())
        GTEST_SKIP() << "/run/lock is not writable here";
    struct Case {
        const char* what;
        std::string content;
    };
    // A live process of this user without the port; a child of the test, so
    // its descriptors can be looked at without privileges.
    testsupport::ChildProcess bystander("/bin/sleep", {"60"});
    ASSERT_TRUE(bystander.started());
    const Case cases[] = {
        {"pid of an ended process", lockContentFor(testing::pidOfEndedProcess())},
        {"pid now of a process without the port", lockContentFor(bystander.pid())},
        {"no pid at all", ""},
        {"garbage", "not a pid\n"},
        {"overlong number", "123456789012345\n"},
    };
    // Each case gets its own pseudo-terminal and lock file. The open must succeed and overwrite
    // the stale content with this process's pid.
    for (const Case& stale : cases) {
        PseudoTerminal line;
        ASSERT_TRUE(line.valid());
        fs::path lockFile = lockFileOf(line.slavePath());
        LockFileCleanup cleanup(lockFile);
        std::ofstream(lockFile) << stale.content;

        SerialError error = SerialError::IoError;
        auto port = SerialPort::openDevice(line.slavePath(), &error);
        EXPECT_NE(port, nullptr) << stale.what;
        EXPECT_EQ(error, SerialError::None) << stale.what;
        EXPECT_EQ(readFile(lockFile), lockContentFor(::getpid())) << stale.what;
    }
}

} // namespace
} // namespace lumitra::platform
