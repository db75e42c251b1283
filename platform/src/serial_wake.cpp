/*
 * Wakes a blocked serial wait from another thread. Each thread lazily gets one eventfd, and a
 * WakeEnrolment registers a Waiter with that fd and its reasons in a port's WakeList. waitForPort
 * then polls the port and the eventfd together. WakeList::wake runs under the list's mutex, so a
 * waiter cannot leave, and be destroyed, in the middle of a wake.
 */
#include "serial_wake.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace lumitra::platform::serial_wake {

namespace {

// Owns the calling thread's eventfd, created on first use and closed when the thread ends.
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
        // A failed eventfd leaves -1, and creation is tried again on the next call.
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
    // In counter mode one read returns the sum and resets it to zero, so many wakes are drained at
    // once; the fd is non-blocking, so an empty read returns at once.
    eventfd_t value;
    (void)::eventfd_read(fd, &value);
}

timespec timespecOf(SteadyClock::duration span) {
    // Splits the span into whole seconds and remaining nanoseconds: 1.5 s gives tv_sec 1 and
    // tv_nsec 500000000.
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(span - seconds);
    timespec result{};
    result.tv_sec = static_cast<time_t>(seconds.count());
    result.tv_nsec = static_cast<long>(nanoseconds.count());
    return result;
}

} // namespace

void WakeList::enrol(Waiter* waiter) {
    std::lock_guard lock(mutex_);
    waiters_.push_back(waiter);
}

void WakeList::leave(Waiter* waiter) {
    std::lock_guard lock(mutex_);
    waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), waiter), waiters_.end());
}

void WakeList::wake(uint32_t reasons) {
    std::lock_guard lock(mutex_);
    for (Waiter* waiter : waiters_) {
        if (!(waiter->reasons & reasons))
            continue;
        // The flag is set before the eventfd is written, so a waiter that sees the signal also
        // sees the flag.
        waiter->woken = true;
        if (waiter->fd >= 0)
            (void)::eventfd_write(waiter->fd, 1);
    }
}

WakeEnrolment::WakeEnrolment(WakeList& list, uint32_t reasons) : list_(list), waiter_{threadWakeFd(), reasons} {
    list_.enrol(&waiter_);
}

WakeEnrolment::~WakeEnrolment() {
    // Leaving first means no wake can write after the drain, so the thread's eventfd starts empty
    // at its next enrolment.
    list_.leave(&waiter_);
    if (waiter_.woken && waiter_.fd >= 0)
        drainWakeFd(waiter_.fd);
}

WaitResult waitForPort(int portFd, short events, const WakeEnrolment& wake, Deadline deadline,
                       bool watchPort) {
    for (;;) {
        // Checked each round, before the clock is read, so a wake that came before the call ends
        // it without polling.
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
        // Deadline::max waits with no time-out. Otherwise the time left is worked out again each
        // round, so a retry after EINTR does not stretch the wait.
        if (deadline != Deadline::max()) {
            timeout = timespecOf(deadline - now);
            timeoutPointer = &timeout;
        }
        // On time-out ppoll returns 0 and the next round reports TimedOut; with neither fd watched
        // it simply sleeps until the deadline.
        int result = ::ppoll(fds, count, timeoutPointer, nullptr);
        if (result < 0) {
            if (errno == EINTR)
                continue;
            return WaitResult::Failed;
        }
        // Port readiness is reported ahead of a wake that arrives in the same round.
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

} // namespace lumitra::platform::serial_wake
