// Deadlines and the injectable clock.

#include <gtest/gtest.h>

#include "lumitra/platform/time.h"

namespace lumitra::platform {
namespace {

using namespace std::chrono_literals;

// A clock that moves only when something sleeps on it.
class StillClock final : public Clock {
public:
    TimePoint now() const override { return now_; }
    // Sleeping only advances the stored time, so a test moves this clock instantly.
    void sleepFor(Milliseconds duration) override { now_ += duration; }

private:
    // Starts 5000 h past the epoch, far enough that the 32-bit tickCount below must wrap.
    TimePoint now_ = TimePoint{} + 5000h;
};

TEST(PlatformTime, DeadlinesSaturateInsteadOfOverflowing) {
    TimePoint start = SteadyClock::now();
    EXPECT_EQ(deadlineAfter(start, 250ms), start + 250ms);
    // start plus Milliseconds::max() would overflow the time point; deadlineAfter must clamp it to
    // Deadline::max() instead.
    EXPECT_EQ(deadlineAfter(start, Milliseconds::max()), Deadline::max());
    EXPECT_EQ(deadlineAfter(Milliseconds::max()), Deadline::max());
    EXPECT_GE(deadlineAfter(1s), start + 1s);
}

TEST(PlatformTime, TimeLeftIsNeverNegative) {
    EXPECT_EQ(timeLeft(SteadyClock::now() - 1s), 0ms);
    Milliseconds left = timeLeft(SteadyClock::now() + 10s);
    EXPECT_GT(left, 9s);
    EXPECT_LE(left, 10s);
}

TEST(PlatformTime, AScopedClockReplacesTheClockInUseAndRestoresIt) {
    EXPECT_EQ(&currentClock(), &systemClock());
    StillClock still;
    {
        ScopedClock use(still);
        EXPECT_EQ(&currentClock(), &still);
        TimePoint start = currentClock().now();
        currentClock().sleepFor(1500ms);
        // millisecondsSince reads the scoped clock, so the 1500 ms sleep counts although no real
        // time passed.
        EXPECT_EQ(millisecondsSince(start), 1500);
        // 5000 h in milliseconds, wrapped like a 32-bit tick counter, plus the sleep.
        EXPECT_EQ(tickCount(), static_cast<uint32_t>(uint64_t{5000} * 3600 * 1000 + 1500));
    }
    EXPECT_EQ(&currentClock(), &systemClock());
}

TEST(PlatformTime, TheRealDeadlineOfABudgetIsWhatIsLeftOfItFromNow) {
    StillClock still;
    ScopedClock use(still);
    TimePoint end = still.now() + 2s;
    still.sleepFor(500ms);
    Deadline before = SteadyClock::now();
    // realDeadline maps a budget on the injected clock onto the steady clock: 2 s minus the 500 ms
    // slept leaves 1500 ms from the real now, hence the bounds taken before and after the call.
    Deadline real = realDeadline(end);
    EXPECT_GE(real, before + 1500ms);
    EXPECT_LE(real, SteadyClock::now() + 1500ms);
    // A budget already spent ends now.
    still.sleepFor(5s);
    Deadline spent = realDeadline(end);
    EXPECT_LE(spent, SteadyClock::now());
}

} // namespace
} // namespace lumitra::platform
