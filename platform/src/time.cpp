/*
 * A replaceable clock for the platform layer. It sits behind an atomic pointer that starts at the
 * steady system clock. ScopedClock swaps another clock in and puts the previous one back when it
 * ends, so nested scopes unwind in reverse order. Tick counts, elapsed milliseconds and
 * realDeadline read whichever clock is in use, while deadlineAfter and timeLeft always use the
 * real steady clock.
 */
#include "lumitra/platform/time.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace lumitra::platform {

namespace {

class SystemClock final : public Clock {
public:
    TimePoint now() const override { return SteadyClock::now(); }
    void sleepFor(Milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

std::atomic<Clock*>& clockInUse() {
    static std::atomic<Clock*> clock{&systemClock()};
    return clock;
}

} // namespace

Deadline deadlineAfter(Milliseconds span) { return deadlineAfter(SteadyClock::now(), span); }

Deadline deadlineAfter(TimePoint start, Milliseconds span) {
    // A span reaching past the largest representable time clamps to Deadline::max() instead of
    // overflowing.
    if (span >= std::chrono::duration_cast<Milliseconds>(Deadline::max() - start))
        return Deadline::max();
    return start + span;
}

Milliseconds timeLeft(Deadline deadline) {
    // Rounds up, so 0.2 ms left reads as 1 ms rather than 0. A passed deadline gives zero.
    auto left = std::chrono::ceil<Milliseconds>(deadline - SteadyClock::now());
    return std::max(left, Milliseconds::zero());
}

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

Deadline realDeadline(TimePoint end) {
    // Only the span left on the current clock carries over to the steady clock, so an end already
    // passed becomes now.
    auto left = std::max(end - currentClock().now(), TimePoint::duration::zero());
    return SteadyClock::now() + left;
}

} // namespace lumitra::platform
