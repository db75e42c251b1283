// How the comm time-outs bound reads and writes.

#include "serial_timeouts.h"

#include <gtest/gtest.h>

namespace lumitra::platform {
namespace {

using namespace std::chrono_literals;
using namespace serialtimeouts;
using std::chrono::milliseconds;

// One table row: the timeouts and count given to planRead, and the mode, total bound and
// inter-byte interval it must derive; nullopt means no such bound.
struct ReadCase {
    const char* what;
    CommTimeouts timeouts;
    size_t count;
    ReadMode mode;
    std::optional<milliseconds> total;
    std::optional<milliseconds> interval;
};

TEST(SerialTimeouts, ReadPlans) {
    // Totals are multiplier times count plus constant. "interval and totals" gives 10 × 8 + 100 =
    // 180 ms, the last row gives 2 × 1027 = 2054 ms, and two bytes at a forever multiplier give 2
    // × kForever.
    const ReadCase cases[] = {
        {"all zero: until the count", {}, 10, ReadMode::UntilCount, std::nullopt, std::nullopt},
        {"interval forever, no totals: at once", {kForever, 0, 0}, 10, ReadMode::ReturnAtOnce, std::nullopt,
         std::nullopt},
        {"the channel's: interval forever, constant 1 s", {kForever, 0, 1000}, 80, ReadMode::UntilCount, 1000ms,
         std::nullopt},
        {"first byte within the constant", {kForever, kForever, 500}, 10, ReadMode::ReturnAfterFirstByte, 500ms,
         std::nullopt},
        {"multiplier forever without a constant", {kForever, kForever, 0}, 2, ReadMode::UntilCount,
         milliseconds(2ull * kForever), std::nullopt},
        {"constant forever is no first-byte read", {kForever, kForever, kForever}, 1, ReadMode::UntilCount,
         milliseconds(2ull * kForever), std::nullopt},
        {"interval only", {50, 0, 0}, 10, ReadMode::UntilCount, std::nullopt, 50ms},
        {"interval and totals", {50, 10, 100}, 8, ReadMode::UntilCount, 180ms, 50ms},
        {"total grows with the count", {0, 2, 0}, 1027, ReadMode::UntilCount, 2054ms, std::nullopt},
    };
    for (const ReadCase& c : cases) {
        ReadPlan plan = planRead(c.timeouts, c.count);
        EXPECT_EQ(plan.mode, c.mode) << c.what;
        EXPECT_EQ(plan.total, c.total) << c.what;
        EXPECT_EQ(plan.interval, c.interval) << c.what;
    }
}

TEST(SerialTimeouts, WriteTotals) {
    // Both fields zero means no write bound; otherwise the bound is multiplier × count + constant,
    // e.g. 2 × 5 + 100 = 110 ms, and a constant alone ignores the count.
    EXPECT_EQ(writeTotal({}, 100), std::nullopt);
    EXPECT_EQ(writeTotal({.writeTotalMultiplier = 1}, 1027), 1027ms);
    EXPECT_EQ(writeTotal({.writeTotalMultiplier = 2, .writeTotalConstant = 100}, 5), 110ms);
    EXPECT_EQ(writeTotal({.writeTotalConstant = 300}, 1 << 20), 300ms);
}

TEST(SerialTimeouts, HugeTotalsStayFiniteAndPositive) {
    // kForever × SIZE_MAX must neither wrap nor turn negative, and a deadline that far off
    // saturates to Deadline::max().
    milliseconds total = totalTime(kForever, kForever, SIZE_MAX);
    EXPECT_GT(total, milliseconds(kForever));
    EXPECT_EQ(deadlineAfter(SteadyClock::now(), total), Deadline::max());
}

} // namespace
} // namespace lumitra::platform
