/*
 * Implements SerialPort on a Linux tty. It opens the device for one holder only, applies line
 * settings through termios2, and paces reads and writes on a non-blocking descriptor by plans
 * built from the stored CommTimeouts. Impl keeps what the driver does not (settings, timeouts,
 * event mask, the error-counter baseline) under its mutex. It also holds a WakeList through which
 * purge and setEventMask wake threads waiting in read, write or waitForEvent. Each blocking call
 * first moves what it can, then waits in waitForPort until the port is ready, the thread is woken
 * or the deadline passes.
 */
#include "lumitra/platform/serial.h"

#include "serial_line.h"
#include "serial_lock.h"
#include "serial_names.h"
#include "serial_timeouts.h"
#include "serial_wake.h"
#include "termios2.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace lumitra::platform {

namespace fs = std::filesystem;
using namespace serial_line;
using namespace serial_lock;
using namespace serial_wake;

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
    // Reached only for a value outside the enumeration.
    return "unknown error";
}

namespace {

// The error pointer is optional: callers pass null when they do not want the code.
void report(SerialError* error, SerialError value) {
    if (error)
        *error = value;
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

// Retries reads cut short by a signal. On a tty, a read of 0 bytes and EIO both mean the line hung
// up; EIO keeps its errno. EAGAIN means nothing is waiting.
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

// A write that returns 0 sets no errno, so it is reported as a failure with EIO.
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
    // For example, 5 bytes moved and then a failure returns 5. The error reaches the caller only
    // when nothing moved.
    if (count > 0)
        return count;
    return Failure{SerialFailure{SerialError::IoError, systemError}};
}

// A failed or negative query reads as an empty queue.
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

} // namespace

struct SerialPort::Impl {
    std::string lockFile;  // empty when /run/lock could not be used
    bool keepsFormat = true;  // false: byte size and parity are kept here

    // Guards remembered, timeouts, eventMask and errorCounters. The descriptor and wakeList are
    // used without it.
    mutable std::mutex mutex;
    LineSettings remembered;  // the fields the driver does not keep
    CommTimeouts timeouts;
    uint32_t eventMask = 0;
    std::optional<serial_icounter_struct> errorCounters;  // at the last clearError

    WakeList wakeList;
};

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
    // A path that cannot be resolved counts as a missing port. The resolved path is what is
    // opened, locked and kept as the device.
    fs::path real = fs::canonical(device, ec);
    if (ec) {
        report(error, SerialError::NoSuchPort);
        return nullptr;
    }
    // O_NONBLOCK makes every later read and write return at once, with waiting done through
    // waitForPort. O_NOCTTY keeps the port from becoming the process's controlling terminal.
    int fd = ::open(real.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        bool missing = errno == ENOENT || errno == ENXIO || errno == ENODEV;
        report(error, missing ? SerialError::NoSuchPort
                      : errno == EBUSY ? SerialError::PortBusy
                                       : SerialError::OpenFailed);
        return nullptr;
    }
    // Closes the descriptor and reports the error. After the lock file has been taken, callers
    // must release it before calling this, as the makeRaw failure does.
    auto fail = [&](SerialError value) -> std::unique_ptr<SerialPort> {
        ::close(fd);
        report(error, value);
        return nullptr;
    };
    if (!::isatty(fd))
        return fail(SerialError::OpenFailed);
    // An exclusive flock held through another descriptor gives EWOULDBLOCK, which is reported as
    // PortBusy.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno == EWOULDBLOCK ? SerialError::PortBusy : SerialError::OpenFailed);

    auto impl = std::make_unique<Impl>();
    std::string lockFile = lockFileFor(real);
    switch (takeLockFile(lockFile, real)) {
    // The name is kept only when the lock was taken, so that the destructor releases only a lock
    // this port holds.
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
    // The baseline for clearError. If the counters cannot be read now, the first clearError only
    // sets the baseline and reports no errors.
    impl->errorCounters = readErrorCounters(fd);
    impl->keepsFormat = !isPseudoTerminal(fd);
    report(error, SerialError::None);
    return std::unique_ptr<SerialPort>(new SerialPort(fd, real, std::move(impl)));
}

SerialPort::SerialPort(int fd, fs::path device, std::unique_ptr<Impl> impl)
    : fd_(fd), device_(std::move(device)), impl_(std::move(impl)) {}

SerialPort::~SerialPort() {
    // Closing the descriptor also drops the flock taken in openDevice.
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
    // Merges the driver's state with the fields kept in remembered. The driver is read outside the
    // lock.
    return settingsOf(*state, impl_->remembered, impl_->keepsFormat);
}

bool SerialPort::setLineSettings(const LineSettings& settings, SerialError* error) {
    if (!validSettings(settings)) {
        report(error, SerialError::InvalidSetting);
        return false;
    }
    // Kept so the previous state can be restored when the driver does not take the new one.
    auto before = termios2::readLineState(fd_);
    if (!before) {
        report(error, SerialError::IoError);
        return false;
    }
    termios2::LineState wanted = lineStateOf(settings);
    if (!termios2::writeLineState(fd_, wanted)) {
        // errno is read straight after the failed write, before any other call can change it.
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
    // Only an IoError from modem control fails the call. The line state already written stays in
    // place.
    if (applyModemControl(fd_, settings.dtrControl, settings.rtsControl) == SerialError::IoError) {
        report(error, SerialError::IoError);
        return false;
    }
    std::lock_guard lock(impl_->mutex);
    // Updated only after every step has succeeded.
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
    // Only stored here. read and write copy the timeouts when they start, so a change applies from
    // the next call.
    impl_->timeouts = timeouts;
    return true;
}

CommTimeouts SerialPort::timeouts() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->timeouts;
}

bool SerialPort::setEventMask(uint32_t mask) {
    // kEventRxChar is the only event supported; a mask with any other bit is refused and the old
    // mask stays.
    if (mask & ~kEventRxChar)
        return false;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->eventMask = mask;
    }
    // Wakes a thread in waitForEvent so that it returns 0 and the caller reads the new mask.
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
    // Without kEventRxChar there is nothing to wait for, so the call returns 0 at once.
    if (!(mask & kEventRxChar))
        return 0;
    bool hungUp = false;
    for (;;) {
        if (queueCount(fd_, FIONREAD) > 0)
            return kEventRxChar;
        // Ready and HungUp only loop back to check the input queue again. A wake, the deadline or
        // a failure all return 0.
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
        // Error bits report only the counters that grew since the previous call. The baseline then
        // moves forward so that each error is reported once. When the counters cannot be read, no
        // errors are reported and the old baseline stays.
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
    // Aborted reads and writes return the bytes moved so far. The wake comes before the flush.
    if (aborts)
        impl_->wakeList.wake(aborts);
    return termios2::flush(fd_, flags & kPurgeRxClear, flags & kPurgeTxClear);
}

TransferResult SerialPort::read(std::span<uint8_t> buffer, Deadline deadline) {
    // An empty buffer returns 0 without touching the port.
    if (buffer.empty())
        return 0;
    Deadline start = SteadyClock::now();
    serialtimeouts::ReadPlan plan = serialtimeouts::planRead(timeouts(), buffer.size());
    Deadline end = deadline;
    // A total timeout can only bring the caller's deadline closer, never push it back.
    if (plan.total)
        end = std::min(end, deadlineAfter(start, *plan.total));

    std::optional<WakeEnrolment> wake;
    // A ReturnAtOnce read never waits, so it does not enrol. Every path that reaches the wait
    // below has an enrolment.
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
        // The interval timeout runs from the last byte received. With a 50 ms interval and a byte
        // at t = 10 ms, the wait ends at 60 ms or at end, whichever comes first.
        if (plan.interval && count > 0)
            waitUntil = std::min(waitUntil, deadlineAfter(lastByteAt, *plan.interval));
        switch (waitForPort(fd_, POLLIN, *wake, waitUntil, !hungUp)) {
        case WaitResult::Ready:
        case WaitResult::HungUp: break;
        case WaitResult::Woken:
        // A purge abort or a timeout is not a failure: the bytes read so far, possibly none, are
        // returned.
        case WaitResult::TimedOut: return count;
        case WaitResult::Failed: return endOfTransfer(count, errno);
        }
    }
}

TransferResult SerialPort::write(std::span<const uint8_t> bytes, Deadline deadline) {
    if (bytes.empty())
        return 0;
    Deadline end = deadline;
    // As in read, the write total timeout only shortens the deadline.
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
        // A hang-up while waiting for room fails with EIO unless some bytes have already moved.
        case WaitResult::HungUp: return endOfTransfer(count, EIO);
        case WaitResult::Failed: return endOfTransfer(count, errno);
        case WaitResult::Woken:
        // A purge abort or a timeout returns the partial count.
        case WaitResult::TimedOut: return count;
        }
    }
}

TransferResult SerialPort::write(std::string_view text, Deadline deadline) {
    // The characters are sent as raw bytes, with no terminator added.
    return write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                 deadline);
}

} // namespace lumitra::platform
