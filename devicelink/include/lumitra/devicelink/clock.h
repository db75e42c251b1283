#pragma once
// The device link's sense of time.
//
// Every budget of the device link (the reply's 100 s, the version's 1 s, the
// probe's 1 s) is measured on one clock that tests may replace, so a test of
// a budget need not wait it out when nothing real blocks. Serial reads still
// block in real time: a read's deadline is the time the clock says is left,
// counted from now on the steady clock.

#include <chrono>
#include <cstdint>

#include "lumitra/platform/serial.h"

namespace lumitra::devicelink {

using Milliseconds = std::chrono::milliseconds;
using TimePoint = platform::SteadyClock::time_point;

class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    virtual void sleepFor(Milliseconds duration) = 0;
};

// The steady clock of the machine.
Clock& systemClock();

// The clock the device link uses; the system clock unless a test replaced it.
Clock& currentClock();

// Replaces the device link's clock for as long as it lives (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};

// The tick count the traces show: milliseconds of the current clock, wrapping
// like a 32-bit millisecond counter.
uint32_t tickCount();

// Whole milliseconds from `since` to now on the current clock.
int64_t millisecondsSince(TimePoint since);

// The real deadline of a read that may last until `end` on the current clock
// (never in the past).
platform::Deadline readDeadline(TimePoint end);

} // namespace lumitra::devicelink
