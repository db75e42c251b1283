#pragma once
// Waking a blocked wait from another thread.
//
// Each thread has one eventfd; a blocking call enrols it for the reasons that
// may end it early, and the thread that changes the mask or aborts signals
// every enrolled waiter. Only signals sent while enrolled reach a waiter, and
// they are drained when it leaves, so no wake is lost or left behind.

#include "lumitra/platform/time.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace lumitra::platform::serial_wake {

enum WakeReason : uint32_t {
    kMaskChanged = 1,
    kReadAborted = 2,
    kWriteAborted = 4,
};

struct Waiter {
    int fd;
    uint32_t reasons;
    std::atomic<bool> woken{false};
};

// The waiters of one port.
class WakeList {
public:
    void enrol(Waiter* waiter);
    void leave(Waiter* waiter);
    // Wakes every waiter enrolled for any of `reasons`.
    void wake(uint32_t reasons);

private:
    std::mutex mutex_;
    std::vector<Waiter*> waiters_;
};

// The calling thread enrolled in a wake list for as long as it lives.
class WakeEnrolment {
public:
    WakeEnrolment(WakeList& list, uint32_t reasons);
    WakeEnrolment(const WakeEnrolment&) = delete;
    WakeEnrolment& operator=(const WakeEnrolment&) = delete;
    ~WakeEnrolment();
    int fd() const { return waiter_.fd; }
    bool woken() const { return waiter_.woken; }

private:
    WakeList& list_;
    Waiter waiter_;
};

enum class WaitResult { Ready, HungUp, Woken, TimedOut, Failed };

// Waits until the port is ready for `events`, the enrolment is woken or the
// deadline passes. A port that has hung up is not watched (watchPort false),
// since it would be "ready" for ever. Failed leaves the system's error number
// in errno.
WaitResult waitForPort(int portFd, short events, const WakeEnrolment& wake, Deadline deadline, bool watchPort);

} // namespace lumitra::platform::serial_wake
