#include "lumitra/platform/serial.h"

#include "lumitra/platform/environment.h"
#include "serial_timeouts.h"
#include "termios2.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace lumitra::platform {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* toString(SerialError error) {
    switch (error) {
    case SerialError::None: return "no error";
    case SerialError::NoSuchPort: return "no such port";
    case SerialError::PortBusy: return "port in use";
    case SerialError::OpenFailed: return "port cannot be opened";
    case SerialError::NotSupported: return "not supported by the device";
    case SerialError::IoError: return "input/output error";
    case SerialError::InvalidSetting: return "invalid setting";
    }
    return "unknown error";
}

namespace {

void report(SerialError* error, SerialError value) {
    if (error)
        *error = value;
}

// ---------------------------------------------------------------------------
// Port names and their links in dosdevices/.

// The n of "COMn", "comn" or "\\.\COMn", 1 to 9.
std::optional<int> portNumber(std::string_view name) {
    constexpr std::string_view kDevicePrefix = "\\\\.\\";
    if (name.substr(0, kDevicePrefix.size()) == kDevicePrefix)
        name.remove_prefix(kDevicePrefix.size());
    if (name.size() != 4 || !equalsIgnoreCase(name.substr(0, 3), "com"))
        return std::nullopt;
    if (name[3] < '1' || name[3] > '9')
        return std::nullopt;
    return name[3] - '0';
}

std::string linkName(int number) {
    return "com" + std::to_string(number);
}

// The link of a port; a link spelt in another case ("COM2") is found too.
std::optional<fs::path> findPortLink(const fs::path& directory, const std::string& name) {
    std::error_code ec;
    fs::path exact = directory / name;
    if (fs::is_symlink(fs::symlink_status(exact, ec)))
        return exact;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        if (equalsIgnoreCase(it->path().filename().string(), name)
            && fs::is_symlink(it->symlink_status(ec)))
            return it->path();
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Exclusive ownership: an flock on the device (all our programs, root too)
// and the UUCP lock file that other serial tools look at.

constexpr const char* kLockDirectory = "/run/lock";

// /dev/pts/3 -> /run/lock/LCK..pts_3, /dev/ttyS0 -> /run/lock/LCK..ttyS0.
std::string lockFileFor(const fs::path& device) {
    std::string name = device.string();
    if (name.rfind("/dev/", 0) == 0)
        name.erase(0, 5);
    while (!name.empty() && name.front() == '/')
        name.erase(0, 1);
    std::replace(name.begin(), name.end(), '/', '_');
    return std::string(kLockDirectory) + "/LCK.." + name;
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// The holder's pid from a lock file ("      1234\n"), 0 when unreadable.
pid_t readLockPid(const std::string& path) {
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

bool processAlive(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Whether the process has the device open. A process whose descriptors
// cannot be looked at is taken to have it.
bool processHoldsDevice(pid_t pid, const fs::path& device) {
    std::error_code ec;
    fs::directory_iterator it(fs::path("/proc") / std::to_string(pid) / "fd", ec);
    if (ec)
        return ec != std::errc::no_such_file_or_directory;
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code linkError;
        if (fs::read_symlink(it->path(), linkError) == device && !linkError)
            return true;
    }
    return false;
}

// A lock names its holder; it is stale when that process is gone, or when
// its pid now belongs to a process that does not have the device open.
bool lockIsHeld(const std::string& lockFile, const fs::path& device) {
    pid_t holder = readLockPid(lockFile);
    return holder > 0 && processAlive(holder) && processHoldsDevice(holder, device);
}

enum class LockFileResult { Taken, Busy, Unavailable };

// Writes the lock under a temporary name and links it into place, so a reader
// never sees a lock file without its pid. A stale lock is removed; the caller
// holds the device's flock, so no other program of ours is racing for it.
LockFileResult takeLockFile(const std::string& path, const fs::path& device) {
    char content[16];
    std::snprintf(content, sizeof content, "%10d\n", static_cast<int>(::getpid()));
    std::string temporary = std::string(kLockDirectory) + "/LTMP.XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return LockFileResult::Unavailable;
    bool written = ::fchmod(fd, 0644) == 0 && writeAll(fd, content);
    ::close(fd);
    if (!written) {
        ::unlink(temporary.c_str());
        return LockFileResult::Unavailable;
    }
    LockFileResult result = LockFileResult::Busy;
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
    if (!path.empty() && readLockPid(path) == ::getpid())
        ::unlink(path.c_str());
}

// ---------------------------------------------------------------------------
// Waking a blocked wait from another thread.
//
// Each thread has one eventfd; a blocking call enrols it for the reasons that
// may end it early, and the thread that changes the mask or aborts signals
// every enrolled waiter. Only signals sent while enrolled reach a waiter, and
// they are drained when it leaves, so no wake is lost or left behind.

enum WakeReason : uint32_t {
    kMaskChanged = 1,
    kReadAborted = 2,
    kWriteAborted = 4,
};

class ThreadWakeFd {
public:
    ThreadWakeFd() = default;
    ThreadWakeFd(const ThreadWakeFd&) = delete;
    ThreadWakeFd& operator=(const ThreadWakeFd&) = delete;
    ~ThreadWakeFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() {
        if (fd_ < 0)
            fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        return fd_;
    }

private:
    int fd_ = -1;
};

int threadWakeFd() {
    thread_local ThreadWakeFd wake;
    return wake.get();
}

void drainWakeFd(int fd) {
    eventfd_t value;
    (void)::eventfd_read(fd, &value);
}

struct Waiter {
    int fd;
    uint32_t reasons;
    std::atomic<bool> woken{false};
};

class WakeList {
public:
    void enrol(Waiter* waiter) {
        std::lock_guard lock(mutex_);
        waiters_.push_back(waiter);
    }
    void leave(Waiter* waiter) {
        std::lock_guard lock(mutex_);
        waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), waiter), waiters_.end());
    }
    void wake(uint32_t reasons) {
        std::lock_guard lock(mutex_);
        for (Waiter* waiter : waiters_) {
            if (!(waiter->reasons & reasons))
                continue;
            waiter->woken = true;
            if (waiter->fd >= 0)
                (void)::eventfd_write(waiter->fd, 1);
        }
    }

private:
    std::mutex mutex_;
    std::vector<Waiter*> waiters_;
};

class WakeEnrolment {
public:
    WakeEnrolment(WakeList& list, uint32_t reasons) : list_(list), waiter_{threadWakeFd(), reasons} {
        list_.enrol(&waiter_);
    }
    WakeEnrolment(const WakeEnrolment&) = delete;
    WakeEnrolment& operator=(const WakeEnrolment&) = delete;
    ~WakeEnrolment() {
        list_.leave(&waiter_);
        if (waiter_.woken && waiter_.fd >= 0)
            drainWakeFd(waiter_.fd);
    }
    int fd() const { return waiter_.fd; }
    bool woken() const { return waiter_.woken; }

private:
    WakeList& list_;
    Waiter waiter_;
};

enum class WaitResult { Ready, HungUp, Woken, TimedOut, Failed };

timespec timespecOf(SteadyClock::duration span) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(span - seconds);
    timespec result{};
    result.tv_sec = static_cast<time_t>(seconds.count());
    result.tv_nsec = static_cast<long>(nanoseconds.count());
    return result;
}

// Waits until the port is ready for `events`, the enrolment is woken or the
// deadline passes. A port that has hung up is not watched (watchPort false),
// since it would be "ready" for ever.
WaitResult waitForPort(int portFd, short events, const WakeEnrolment& wake, Deadline deadline,
                       bool watchPort) {
    for (;;) {
        if (wake.woken())
            return WaitResult::Woken;
        Deadline now = SteadyClock::now();
        if (now >= deadline)
            return WaitResult::TimedOut;

        pollfd fds[2];
        nfds_t count = 0;
        int portIndex = -1, wakeIndex = -1;
        if (watchPort) {
            portIndex = static_cast<int>(count);
            fds[count++] = pollfd{portFd, events, 0};
        }
        if (wake.fd() >= 0) {
            wakeIndex = static_cast<int>(count);
            fds[count++] = pollfd{wake.fd(), POLLIN, 0};
        }
        timespec timeout{};
        timespec* timeoutPointer = nullptr;
        if (deadline != Deadline::max()) {
            timeout = timespecOf(deadline - now);
            timeoutPointer = &timeout;
        }
        int result = ::ppoll(fds, count, timeoutPointer, nullptr);
        if (result < 0) {
            if (errno == EINTR)
                continue;
            return WaitResult::Failed;
        }
        if (portIndex >= 0 && fds[portIndex].revents) {
            // A hung-up terminal also reports itself readable and writable.
            if (fds[portIndex].revents & (POLLHUP | POLLERR | POLLNVAL))
                return WaitResult::HungUp;
            return WaitResult::Ready;
        }
        // A wake signal always comes with the woken flag set first; a signal
        // without it is left over and must not keep the wait spinning.
        if (wakeIndex >= 0 && (fds[wakeIndex].revents & POLLIN) && !wake.woken())
            drainWakeFd(wake.fd());
    }
}

// ---------------------------------------------------------------------------
// Plain reads and writes of the non-blocking descriptor.

enum class Transfer { Moved, Empty, HungUp, Failed };

// One step of a read or a write: what happened, the count moved and, for a
// failure or a hang-up, the system's error number.
struct TransferStep {
    Transfer outcome;
    size_t count = 0;
    int systemError = 0;
};

TransferStep readWaiting(int fd, std::span<uint8_t> buffer) {
    ssize_t count;
    do {
        count = ::read(fd, buffer.data(), buffer.size());
    } while (count < 0 && errno == EINTR);
    if (count > 0)
        return {Transfer::Moved, static_cast<size_t>(count)};
    if (count == 0)
        return {Transfer::HungUp};
    if (errno == EIO)
        return {Transfer::HungUp, 0, errno};
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return {Transfer::Empty};
    return {Transfer::Failed, 0, errno};
}

TransferStep writeSome(int fd, std::span<const uint8_t> bytes) {
    ssize_t count;
    do {
        count = ::write(fd, bytes.data(), bytes.size());
    } while (count < 0 && errno == EINTR);
    if (count > 0)
        return {Transfer::Moved, static_cast<size_t>(count)};
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return {Transfer::Empty};
    if (count < 0 && errno == EIO)
        return {Transfer::HungUp, 0, errno};
    return {Transfer::Failed, 0, count < 0 ? errno : EIO};
}

// What a read or a write that failed after moving `count` bytes returns:
// the bytes moved count; a failure before any byte is reported as one.
TransferResult endOfTransfer(size_t count, int systemError) {
    if (count > 0)
        return count;
    return Failure{SerialFailure{SerialError::IoError, systemError}};
}

uint32_t queueCount(int fd, unsigned long request) {
    int count = 0;
    if (::ioctl(fd, request, &count) != 0 || count < 0)
        return 0;
    return static_cast<uint32_t>(count);
}

// A pseudo-terminal carries whole bytes: it has no character format and
// always reports 8 bits without parity, whatever is asked for.
bool isPseudoTerminal(int fd) {
    constexpr unsigned kFirstPtySlaveMajor = 136, kLastPtySlaveMajor = 143;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode))
        return false;
    unsigned deviceMajor = major(status.st_rdev);
    return deviceMajor >= kFirstPtySlaveMajor && deviceMajor <= kLastPtySlaveMajor;
}

// ---------------------------------------------------------------------------
// Modem lines.

bool isUnsupported(int error) {
    return error == ENOTTY || error == EINVAL || error == ENOTSUP;
}

SerialError setModemLine(int fd, int line, bool raised) {
    int bits = line;
    if (::ioctl(fd, raised ? TIOCMBIS : TIOCMBIC, &bits) == 0)
        return SerialError::None;
    return isUnsupported(errno) ? SerialError::NotSupported : SerialError::IoError;
}

// What DTR_CONTROL_ENABLE and friends mean for the line right now; the
// handshake modes have no counterpart in the driver and leave the line up.
SerialError applyModemControl(int fd, DtrControl dtr, RtsControl rts) {
    SerialError dtrResult = setModemLine(fd, TIOCM_DTR, dtr != DtrControl::Disable);
    // RTS_CONTROL_HANDSHAKE is carried by CRTSCTS, which drives RTS itself.
    SerialError rtsResult = rts == RtsControl::Handshake
                                ? SerialError::None
                                : setModemLine(fd, TIOCM_RTS, rts != RtsControl::Disable);
    if (dtrResult == SerialError::IoError || rtsResult == SerialError::IoError)
        return SerialError::IoError;
    return SerialError::None;
}

// ---------------------------------------------------------------------------
// Line settings.

bool validSettings(const LineSettings& settings) {
    if (settings.baudRate == 0)
        return false;
    if (settings.byteSize < 5 || settings.byteSize > 8)
        return false;
    if (static_cast<uint8_t>(settings.parity) > static_cast<uint8_t>(Parity::Space)
        || static_cast<uint8_t>(settings.stopBits) > static_cast<uint8_t>(StopBits::Two)
        || static_cast<uint8_t>(settings.dtrControl) > static_cast<uint8_t>(DtrControl::Handshake)
        || static_cast<uint8_t>(settings.rtsControl) > static_cast<uint8_t>(RtsControl::Toggle))
        return false;
    // One and a half stop bits exist only with 5 data bits, two only without.
    if (settings.stopBits == StopBits::OneAndHalf && settings.byteSize != 5)
        return false;
    if (settings.stopBits == StopBits::Two && settings.byteSize == 5)
        return false;
    if ((settings.outX || settings.inX) && settings.xonChar == settings.xoffChar)
        return false;
    return true;
}

termios2::LineState lineStateOf(const LineSettings& settings) {
    termios2::LineState state;
    state.baudRate = settings.baudRate;
    state.byteSize = settings.byteSize;
    state.parity = settings.parity;
    state.twoStopBits = settings.stopBits != StopBits::One;
    state.ctsFlow = settings.outxCtsFlow || settings.rtsControl == RtsControl::Handshake;
    state.outX = settings.outX;
    state.inX = settings.inX;
    state.xonChar = settings.xonChar;
    state.xoffChar = settings.xoffChar;
    return state;
}

// Within the 2 % the kernel itself allows when it matches a speed.
bool sameSpeed(uint32_t actual, uint32_t wanted) {
    uint64_t difference = actual > wanted ? actual - wanted : wanted - actual;
    return difference * 50 <= wanted;
}

bool stateTook(const termios2::LineState& actual, const termios2::LineState& wanted, bool keepsFormat) {
    bool formatTook = !keepsFormat || (actual.byteSize == wanted.byteSize && actual.parity == wanted.parity);
    return sameSpeed(actual.baudRate, wanted.baudRate) && formatTook && actual.twoStopBits == wanted.twoStopBits
           && actual.ctsFlow == wanted.ctsFlow && actual.outX == wanted.outX && actual.inX == wanted.inX
           && actual.xonChar == wanted.xonChar && actual.xoffChar == wanted.xoffChar;
}

// The driver's state in the terms of the line control block; what the driver
// does not keep comes from `remembered`.
LineSettings settingsOf(const termios2::LineState& state, LineSettings remembered, bool keepsFormat) {
    LineSettings settings = remembered;
    settings.baudRate = state.baudRate;
    if (keepsFormat) {
        settings.byteSize = state.byteSize;
        settings.parity = state.parity;
    }
    if (!state.twoStopBits)
        settings.stopBits = StopBits::One;
    else
        settings.stopBits = settings.byteSize == 5 ? StopBits::OneAndHalf : StopBits::Two;
    if (state.ctsFlow) {
        if (!settings.outxCtsFlow && settings.rtsControl != RtsControl::Handshake)
            settings.outxCtsFlow = true;
    } else {
        settings.outxCtsFlow = false;
        if (settings.rtsControl == RtsControl::Handshake)
            settings.rtsControl = RtsControl::Enable;
    }
    settings.outX = state.outX;
    settings.inX = state.inX;
    settings.xonChar = state.xonChar;
    settings.xoffChar = state.xoffChar;
    return settings;
}

// ---------------------------------------------------------------------------
// Line errors, from the driver's counters.

uint32_t errorBitsBetween(const serial_icounter_struct& before, const serial_icounter_struct& after) {
    uint32_t errors = 0;
    if (after.buf_overrun != before.buf_overrun)
        errors |= kErrorRxOver;
    if (after.overrun != before.overrun)
        errors |= kErrorOverrun;
    if (after.parity != before.parity)
        errors |= kErrorParity;
    if (after.frame != before.frame)
        errors |= kErrorFrame;
    if (after.brk != before.brk)
        errors |= kErrorBreak;
    return errors;
}

std::optional<serial_icounter_struct> readErrorCounters(int fd) {
    serial_icounter_struct counters{};
    if (::ioctl(fd, TIOCGICOUNT, &counters) != 0)
        return std::nullopt;
    return counters;
}

} // namespace

// ---------------------------------------------------------------------------

struct SerialPort::Impl {
    std::string lockFile;  // empty when /run/lock could not be used
    bool keepsFormat = true;  // false: byte size and parity are kept here

    mutable std::mutex mutex;
    LineSettings remembered;  // the fields the driver does not keep
    CommTimeouts timeouts;
    uint32_t eventMask = 0;
    std::optional<serial_icounter_struct> errorCounters;  // at the last clearError

    WakeList wakeList;
};

std::optional<fs::path> SerialPort::devicePath(std::string_view name) {
    auto number = portNumber(name);
    if (!number)
        return std::nullopt;
    fs::path directory = Environment::current().dosDevices();
    auto link = findPortLink(directory, linkName(*number));
    if (!link)
        return std::nullopt;
    std::error_code ec;
    fs::path target = fs::read_symlink(*link, ec);
    if (ec)
        return std::nullopt;
    return target.is_absolute() ? target : directory / target;
}

bool SerialPort::mapPort(std::string_view comName, const fs::path& device) {
    auto number = portNumber(comName);
    if (!number || device.empty())
        return false;
    std::error_code ec;
    fs::path directory = Environment::current().dosDevices();
    fs::create_directories(directory, ec);
    fs::path target = fs::absolute(device, ec);
    if (ec)
        return false;
    // A new link under a private name renamed over the old one: a reader sees
    // either the old or the new mapping, never none.
    std::string name = linkName(*number);
    fs::path temporary = directory / ("." + name + ".new." + std::to_string(::getpid()));
    fs::remove(temporary, ec);
    fs::create_symlink(target, temporary, ec);
    if (ec)
        return false;
    if (auto other = findPortLink(directory, name); other && other->filename() != name)
        fs::remove(*other, ec);
    fs::rename(temporary, directory / name, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

std::unique_ptr<SerialPort> SerialPort::open(std::string_view name, SerialError* error) {
    auto device = devicePath(name);
    if (!device) {
        report(error, SerialError::NoSuchPort);
        return nullptr;
    }
    return openDevice(*device, error);
}

std::unique_ptr<SerialPort> SerialPort::openDevice(const fs::path& device, SerialError* error) {
    std::error_code ec;
    fs::path real = fs::canonical(device, ec);
    if (ec) {
        report(error, SerialError::NoSuchPort);
        return nullptr;
    }
    int fd = ::open(real.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        bool missing = errno == ENOENT || errno == ENXIO || errno == ENODEV;
        report(error, missing ? SerialError::NoSuchPort
                      : errno == EBUSY ? SerialError::PortBusy
                                       : SerialError::OpenFailed);
        return nullptr;
    }
    auto fail = [&](SerialError value) -> std::unique_ptr<SerialPort> {
        ::close(fd);
        report(error, value);
        return nullptr;
    };
    if (!::isatty(fd))
        return fail(SerialError::OpenFailed);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno == EWOULDBLOCK ? SerialError::PortBusy : SerialError::OpenFailed);

    auto impl = std::make_unique<Impl>();
    std::string lockFile = lockFileFor(real);
    switch (takeLockFile(lockFile, real)) {
    case LockFileResult::Taken: impl->lockFile = lockFile; break;
    case LockFileResult::Busy: return fail(SerialError::PortBusy);
    case LockFileResult::Unavailable: break;  // the flock alone keeps our programs apart
    }
    if (!termios2::makeRaw(fd)) {
        releaseLockFile(impl->lockFile);
        return fail(SerialError::OpenFailed);
    }
    // A port handle starts with empty queues: bytes that arrived while
    // nobody held the port belong to no one.
    termios2::flush(fd, true, false);
    impl->errorCounters = readErrorCounters(fd);
    impl->keepsFormat = !isPseudoTerminal(fd);
    report(error, SerialError::None);
    return std::unique_ptr<SerialPort>(new SerialPort(fd, real, std::move(impl)));
}

SerialPort::SerialPort(int fd, fs::path device, std::unique_ptr<Impl> impl)
    : fd_(fd), device_(std::move(device)), impl_(std::move(impl)) {}

SerialPort::~SerialPort() {
    releaseLockFile(impl_->lockFile);
    ::close(fd_);
}

std::optional<LineSettings> SerialPort::lineSettings(SerialError* error) const {
    auto state = termios2::readLineState(fd_);
    if (!state) {
        report(error, SerialError::IoError);
        return std::nullopt;
    }
    std::lock_guard lock(impl_->mutex);
    report(error, SerialError::None);
    return settingsOf(*state, impl_->remembered, impl_->keepsFormat);
}

bool SerialPort::setLineSettings(const LineSettings& settings, SerialError* error) {
    if (!validSettings(settings)) {
        report(error, SerialError::InvalidSetting);
        return false;
    }
    auto before = termios2::readLineState(fd_);
    if (!before) {
        report(error, SerialError::IoError);
        return false;
    }
    termios2::LineState wanted = lineStateOf(settings);
    if (!termios2::writeLineState(fd_, wanted)) {
        report(error, errno == EINVAL ? SerialError::InvalidSetting : SerialError::IoError);
        return false;
    }
    // Drivers adjust what their hardware cannot do; read back what took.
    auto after = termios2::readLineState(fd_);
    if (!after || !stateTook(*after, wanted, impl_->keepsFormat)) {
        termios2::writeLineState(fd_, *before);
        report(error, after ? SerialError::InvalidSetting : SerialError::IoError);
        return false;
    }
    if (applyModemControl(fd_, settings.dtrControl, settings.rtsControl) == SerialError::IoError) {
        report(error, SerialError::IoError);
        return false;
    }
    std::lock_guard lock(impl_->mutex);
    impl_->remembered = settings;
    report(error, SerialError::None);
    return true;
}

bool SerialPort::setQueueSizes(uint32_t input, uint32_t output) {
    // The driver's buffers are fixed and larger than the programs ask for, so
    // any sizes are accepted as they are.
    (void)input;
    (void)output;
    return true;
}

bool SerialPort::setTimeouts(const CommTimeouts& timeouts) {
    std::lock_guard lock(impl_->mutex);
    impl_->timeouts = timeouts;
    return true;
}

CommTimeouts SerialPort::timeouts() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->timeouts;
}

bool SerialPort::setEventMask(uint32_t mask) {
    if (mask & ~kEventRxChar)
        return false;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->eventMask = mask;
    }
    impl_->wakeList.wake(kMaskChanged);
    return true;
}

uint32_t SerialPort::waitForEvent(Deadline deadline) {
    // Enrol before looking at the mask, so a change right after is not missed.
    WakeEnrolment wake(impl_->wakeList, kMaskChanged);
    uint32_t mask;
    {
        std::lock_guard lock(impl_->mutex);
        mask = impl_->eventMask;
    }
    if (!(mask & kEventRxChar))
        return 0;
    bool hungUp = false;
    for (;;) {
        if (queueCount(fd_, FIONREAD) > 0)
            return kEventRxChar;
        switch (waitForPort(fd_, POLLIN, wake, deadline, !hungUp)) {
        case WaitResult::Ready: break;
        case WaitResult::HungUp: hungUp = true; break;
        case WaitResult::Woken:
        case WaitResult::TimedOut:
        case WaitResult::Failed: return 0;
        }
    }
}

CommStatus SerialPort::clearError() {
    CommStatus status;
    status.inQueue = queueCount(fd_, FIONREAD);
    status.outQueue = queueCount(fd_, TIOCOUTQ);
    if (auto counters = readErrorCounters(fd_)) {
        std::lock_guard lock(impl_->mutex);
        if (impl_->errorCounters)
            status.errors = errorBitsBetween(*impl_->errorCounters, *counters);
        impl_->errorCounters = counters;
    }
    return status;
}

bool SerialPort::setDtr(bool raised, SerialError* error) {
    SerialError result = setModemLine(fd_, TIOCM_DTR, raised);
    report(error, result);
    return result == SerialError::None;
}

bool SerialPort::purge(uint32_t flags) {
    uint32_t aborts = 0;
    if (flags & kPurgeRxAbort)
        aborts |= kReadAborted;
    if (flags & kPurgeTxAbort)
        aborts |= kWriteAborted;
    if (aborts)
        impl_->wakeList.wake(aborts);
    return termios2::flush(fd_, flags & kPurgeRxClear, flags & kPurgeTxClear);
}

TransferResult SerialPort::read(std::span<uint8_t> buffer, Deadline deadline) {
    if (buffer.empty())
        return 0;
    Deadline start = SteadyClock::now();
    serialtimeouts::ReadPlan plan = serialtimeouts::planRead(timeouts(), buffer.size());
    Deadline end = deadline;
    if (plan.total)
        end = std::min(end, deadlineAfter(start, *plan.total));

    std::optional<WakeEnrolment> wake;
    if (plan.mode != serialtimeouts::ReadMode::ReturnAtOnce)
        wake.emplace(impl_->wakeList, kReadAborted);
    size_t count = 0;
    Deadline lastByteAt = start;
    bool hungUp = false;
    for (;;) {
        TransferStep step = readWaiting(fd_, buffer.subspan(count));
        if (step.outcome == Transfer::Moved) {
            count += step.count;
            lastByteAt = SteadyClock::now();
            if (count == buffer.size())
                return count;
            continue;  // take what else is waiting before deciding to wait
        }
        if (step.outcome == Transfer::Failed)
            return endOfTransfer(count, step.systemError);
        // A line that hung up reads like a silent one: nothing until the end.
        if (step.outcome == Transfer::HungUp)
            hungUp = true;
        if (plan.mode == serialtimeouts::ReadMode::ReturnAtOnce)
            return count;
        if (plan.mode == serialtimeouts::ReadMode::ReturnAfterFirstByte && count > 0)
            return count;

        Deadline waitUntil = end;
        if (plan.interval && count > 0)
            waitUntil = std::min(waitUntil, deadlineAfter(lastByteAt, *plan.interval));
        switch (waitForPort(fd_, POLLIN, *wake, waitUntil, !hungUp)) {
        case WaitResult::Ready:
        case WaitResult::HungUp: break;
        case WaitResult::Woken:
        case WaitResult::TimedOut: return count;
        case WaitResult::Failed: return endOfTransfer(count, errno);
        }
    }
}

TransferResult SerialPort::write(std::span<const uint8_t> bytes, Deadline deadline) {
    if (bytes.empty())
        return 0;
    Deadline end = deadline;
    if (auto total = serialtimeouts::writeTotal(timeouts(), bytes.size()))
        end = std::min(end, deadlineAfter(SteadyClock::now(), *total));

    std::optional<WakeEnrolment> wake;
    size_t count = 0;
    for (;;) {
        TransferStep step = writeSome(fd_, bytes.subspan(count));
        if (step.outcome == Transfer::Moved) {
            count += step.count;
            if (count == bytes.size())
                return count;
            continue;
        }
        if (step.outcome != Transfer::Empty)
            return endOfTransfer(count, step.systemError);
        // The output queue is full (or stopped by XOFF): wait for room.
        if (!wake)
            wake.emplace(impl_->wakeList, kWriteAborted);
        switch (waitForPort(fd_, POLLOUT, *wake, end, true)) {
        case WaitResult::Ready: break;
        case WaitResult::HungUp: return endOfTransfer(count, EIO);
        case WaitResult::Failed: return endOfTransfer(count, errno);
        case WaitResult::Woken:
        case WaitResult::TimedOut: return count;
        }
    }
}

TransferResult SerialPort::write(std::string_view text, Deadline deadline) {
    return write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                 deadline);
}

} // namespace lumitra::platform
