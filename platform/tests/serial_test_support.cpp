/*
 * Provides real pseudo-terminals and helper processes for the serial port tests. PseudoTerminal
 * opens a nonblocking master, and its send and receive loops wait with poll only until a deadline.
 * The holder-process helpers start the holder program in a child process and parse the first line
 * it prints as a SerialError number. The remaining helpers name a device's lock file, find the pid
 * of a process that has already ended, and wait for a thread to sit in ppoll.
 */
#include "serial_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace lumitra::platform::testing {

namespace fs = std::filesystem;

namespace {

// Clamps at zero, so a passed deadline gives poll a timeout of 0 and it returns at once; a
// negative timeout would make poll wait forever.
int millisecondsLeft(std::chrono::steady_clock::time_point end) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<int64_t>(0, left.count()));
}

} // namespace

PseudoTerminal::PseudoTerminal() {
    // The master is nonblocking, so send and receive spin on EAGAIN and poll instead of blocking
    // past their deadline. O_NOCTTY keeps the terminal from becoming the test's controlling
    // terminal.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    char name[128] = {};
    // On any failure the object stays invalid (master_ is -1 and slavePath_ is empty) and the test
    // is marked failed but keeps running; valid() reports this.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0
        || ::ptsname_r(master, name, sizeof name) != 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        if (master >= 0)
            ::close(master);
        return;
    }
    master_ = master;
    slavePath_ = name;
}

PseudoTerminal::~PseudoTerminal() {
    closeMaster();
}

void PseudoTerminal::closeMaster() {
    if (master_ >= 0)
        ::close(master_);
    // Resetting to -1 makes a second call, such as the destructor's after an explicit closeMaster,
    // a no-op instead of a second close.
    master_ = -1;
}

bool PseudoTerminal::send(std::string_view bytes) {
    auto end = std::chrono::steady_clock::now() + kPatience;
    while (!bytes.empty()) {
        // A partial write drops the written prefix and loops; the whole send is bounded by
        // kPatience from its start, not per write.
        ssize_t written = ::write(master_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<size_t>(written));
            continue;
        }
        // EAGAIN (line full), EINTR and a zero-byte write fall through to poll; any other error
        // ends the send as failed.
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd fd{master_, POLLOUT, 0};
        // Zero means the deadline passed and a negative value is a poll error; both give up with
        // whatever was already written left in the line.
        if (::poll(&fd, 1, millisecondsLeft(end)) <= 0)
            return false;
    }
    return true;
}

std::string PseudoTerminal::receive(size_t count, std::chrono::milliseconds patience) {
    std::string received;
    auto end = std::chrono::steady_clock::now() + patience;
    while (received.size() < count) {
        char buffer[4096];
        // Never asks for more than is still wanted, so bytes beyond count stay in the terminal for
        // a later receive.
        ssize_t length = ::read(master_, buffer, std::min(sizeof buffer, count - received.size()));
        if (length > 0) {
            received.append(buffer, static_cast<size_t>(length));
            continue;
        }
        if (length < 0 && errno != EAGAIN && errno != EINTR)
            break;
        pollfd fd{master_, POLLIN, 0};
        // A timeout or error returns the partial string; the caller finds the shortfall by
        // comparing its length with count.
        if (::poll(&fd, 1, millisecondsLeft(end)) <= 0)
            break;
    }
    return received;
}

std::string randomBytes(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(byte(random));
    return bytes;
}

fs::path lockFileOf(const fs::path& device) {
    // substr(5) drops the "/dev/" prefix of the canonical path, so /dev/pts/3 becomes pts/3, then
    // pts_3, giving /run/lock/LCK..pts_3.
    std::string name = fs::canonical(device).string().substr(5);  // below /dev/
    std::replace(name.begin(), name.end(), '/', '_');
    return fs::path("/run/lock") / ("LCK.." + name);
}

namespace {

// What the holder program said its open gave.
SerialError openResultOf(testsupport::ChildProcess& holder) {
    auto line = holder.readLine();
    // No line, or an empty one (the child ended before reporting), counts as IoError; otherwise
    // the line is taken as the numeric SerialError.
    if (!line || line->empty())
        return SerialError::IoError;
    return static_cast<SerialError>(std::stoi(*line));
}

} // namespace

SerialError openInChildProcess(const fs::path& device) {
    testsupport::ChildProcess holder(LUMITRA_SERIAL_HOLDER, {"try", device.string()}, {},
                                     testsupport::Streams::Pipes);
    SerialError result = openResultOf(holder);
    // Reaps the child before returning, so a "try" leaves no process behind.
    holder.waitForExit();
    return result;
}

// openResult_ is declared after child_ and so is initialised after it; the constructor therefore
// blocks until the child has reported its open.
PortHolderProcess::PortHolderProcess(const fs::path& device, OpenWith how)
    : child_(LUMITRA_SERIAL_HOLDER, {how == OpenWith::SerialPort ? "hold" : "plain", device.string()}, {},
             testsupport::Streams::Pipes),
      openResult_(openResultOf(child_)) {}

void PortHolderProcess::kill() { child_.kill(); }

pid_t pidOfEndedProcess() {
    // /bin/true exits at once; after it is reaped, its pid names no running process unless the
    // system reuses it.
    testsupport::ChildProcess ended("/bin/true", {});
    ended.waitForExit();
    return ended.pid();
}

bool awaitBlockedInPoll(pid_t threadId) {
    std::string file = "/proc/self/task/" + std::to_string(threadId) + "/syscall";
    return waitUntil([&] {
        std::ifstream in(file);
        long number = -1;
        // Reads the number of the system call the thread is in from procfs; waitUntil retries
        // until that number is SYS_ppoll.
        return (in >> number) && number == SYS_ppoll;
    });
}

} // namespace lumitra::platform::testing
