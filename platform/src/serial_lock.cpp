/*
 * Takes and releases the UUCP-style lock file for a serial device under /run/lock. The lock holds
 * this process's pid as ten right-aligned digits and a newline. takeLockFile writes it to a
 * temporary file and hard-links it into place. When the name is taken, it asks lockIsHeld whether
 * the recorded holder still lives and has the device open, and removes the lock if not.
 * releaseLockFile removes the lock only while it still names this process.
 */
#include "serial_lock.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumitra::platform::serial_lock {

namespace fs = std::filesystem;

static constexpr const char* kLockDirectory = "/run/lock";

// Example: /dev/serial/by-id/x becomes LCK..serial_by-id_x, and a path outside /dev keeps its
// directories, so /tmp/ptyA becomes LCK..tmp_ptyA.
std::string lockFileFor(const fs::path& device) {
    std::string name = device.string();
    if (name.rfind("/dev/", 0) == 0)
        name.erase(0, 5);
    while (!name.empty() && name.front() == '/')
        name.erase(0, 1);
    std::replace(name.begin(), name.end(), '/', '_');
    return std::string(kLockDirectory) + "/LCK.." + name;
}

static bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure so the loop cannot spin.
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// The holder's pid from a lock file ("      1234\n"), 0 when unreadable.
static pid_t readLockPid(const std::string& path) {
    // O_NOFOLLOW refuses a lock name that is a symlink, and O_NONBLOCK keeps the open from waiting
    // on a FIFO.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return 0;
    char text[32] = {};
    ssize_t length = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (length <= 0)
        return 0;
    long pid = 0;
    int digits = 0;
    // Skips leading spaces and stops at the first non-digit, such as the newline, so "
    // 1234\n" gives 1234; more than ten digits, or a value beyond int, gives 0.
    for (ssize_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == ' ' && digits == 0)
            continue;
        if (c < '0' || c > '9')
            break;
        if (++digits > 10)
            return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

static bool processAlive(pid_t pid) {
    // Signal 0 only checks existence; EPERM means the process exists but may not be signalled by
    // us.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Whether the process has the device open. A process whose descriptors
// cannot be looked at is taken to have it.
static bool processHoldsDevice(pid_t pid, const fs::path& device) {
    std::error_code ec;
    fs::directory_iterator it(fs::path("/proc") / std::to_string(pid) / "fd", ec);
    if (ec)
        return ec != std::errc::no_such_file_or_directory;
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code linkError;
        // The descriptor's target is compared with the device path as given, so both must be spelt
        // alike.
        if (fs::read_symlink(it->path(), linkError) == device && !linkError)
            return true;
    }
    return false;
}

// A lock names its holder; it is stale when that process is gone, or when
// its pid now belongs to a process that does not have the device open.
static bool lockIsHeld(const std::string& lockFile, const fs::path& device) {
    pid_t holder = readLockPid(lockFile);
    return holder > 0 && processAlive(holder) && processHoldsDevice(holder, device);
}

LockFileResult takeLockFile(const std::string& path, const fs::path& device) {
    char content[16];
    // Ten right-aligned digits and a newline, the form readLockPid parses.
    std::snprintf(content, sizeof content, "%10d\n", static_cast<int>(::getpid()));
    std::string temporary = std::string(kLockDirectory) + "/LTMP.XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return LockFileResult::Unavailable;
    // mkostemp creates the file readable by its owner only; 0644 lets other tools read the pid.
    bool written = ::fchmod(fd, 0644) == 0 && writeAll(fd, content);
    ::close(fd);
    if (!written) {
        ::unlink(temporary.c_str());
        return LockFileResult::Unavailable;
    }
    LockFileResult result = LockFileResult::Busy;
    // link fails with EEXIST rather than replacing a lock, so two takers cannot both succeed. A
    // stale lock is removed and the link tried again; three attempts that each find a lock leave
    // the result Busy.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::link(temporary.c_str(), path.c_str()) == 0) {
            result = LockFileResult::Taken;
            break;
        }
        if (errno != EEXIST) {
            result = LockFileResult::Unavailable;
            break;
        }
        if (lockIsHeld(path, device))
            break;
        ::unlink(path.c_str());
    }
    ::unlink(temporary.c_str());
    return result;
}

void releaseLockFile(const std::string& path) {
    // Checking the pid spares a lock another process has taken since ours went away.
    if (!path.empty() && readLockPid(path) == ::getpid())
        ::unlink(path.c_str());
}

} // namespace lumitra::platform::serial_lock
