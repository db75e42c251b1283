/*
 * Every time reading in the device link goes through one replaceable clock: the steady system
 * clock, until a ScopedClock swaps in another and restores the previous one when it ends.
 */
#include "lumitra/devicelink/clock.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace lumitra::devicelink {

namespace {

class SystemClock final : public Clock {
public:
    TimePoint now() const override { return platform::SteadyClock::now(); }
    void sleepFor(Milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

std::atomic<Clock*>& clockInUse() {
    static std::atomic<Clock*> clock{&systemClock()};
    return clock;
}

} // namespace

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

Clock& currentClock() { return *clockInUse().load(); }

ScopedClock::ScopedClock(Clock& clock) : previous_(clockInUse().exchange(&clock)) {}

ScopedClock::~ScopedClock() { clockInUse().store(previous_); }

uint32_t tickCount() {
    auto sinceEpoch = std::chrono::duration_cast<Milliseconds>(currentClock().now().time_since_epoch());
    return static_cast<uint32_t>(sinceEpoch.count());
}

int64_t millisecondsSince(TimePoint since) {
    return std::chrono::duration_cast<Milliseconds>(currentClock().now() - since).count();
}

// Takes what is left until `end` on the current clock, floored at zero, and turns it into a real
// steady-clock deadline, so port reads stay bounded even under a substituted clock.
platform::Deadline readDeadline(TimePoint end) {
    auto left = std::max(end - currentClock().now(), TimePoint::duration::zero());
    return platform::SteadyClock::now() + left;
}

} // namespace lumitra::devicelink
