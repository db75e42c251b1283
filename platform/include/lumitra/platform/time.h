#pragma once
// Time as the platform and the programs measure it.
//
// Every wait has a deadline: an absolute point on the machine's steady clock
// (`Deadline`), computed once and handed down, so a loop of several reads
// never waits longer than its caller allows. Spans of time are `Milliseconds`.
//
// Budgets that the programs' behaviour states (a reply's 100 s, a probe's
// second) are measured on one injectable clock (`currentClock`), so a test of
// a budget that nothing real blocks on need not wait it out. Blocking system
// calls still wait in real time: `realDeadline` turns the end of a budget on
// the injectable clock into a deadline on the steady clock.

#include <chrono>
#include <cstdint>

namespace lumitra::platform {

using Milliseconds = std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;
// The moment a wait gives up, on the steady clock.
using Deadline = TimePoint;

// A deadline `span` from now; Deadline::max() where that would not fit.
Deadline deadlineAfter(Milliseconds span);
// `start` + `span`, or Deadline::max() where that would not fit.
Deadline deadlineAfter(TimePoint start, Milliseconds span);
// The whole milliseconds left until `deadline`, rounded up, never negative.
Milliseconds timeLeft(Deadline deadline);

// The clock that budgets are measured on.
class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    virtual void sleepFor(Milliseconds duration) = 0;
};

// The steady clock of the machine.
Clock& systemClock();

// The clock in use: the system clock unless a test replaced it.
Clock& currentClock();

// Replaces the clock in use for as long as it lives (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};

// The tick count traces show: milliseconds of the clock in use, wrapping like
// a 32-bit millisecond counter.
uint32_t tickCount();

// Whole milliseconds from `since` to now on the clock in use.
int64_t millisecondsSince(TimePoint since);

// The steady-clock deadline of a wait that may last until `end` on the clock
// in use (never in the past).
Deadline realDeadline(TimePoint end);

} // namespace lumitra::platform
