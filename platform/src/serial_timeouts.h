#pragma once
// How the comm time-outs bound a read or a write of a given count.
//
// Reads:
// - readInterval 0xFFFFFFFF with both totals 0: return at once with what is
//   waiting, even nothing;
// - readInterval and readTotalMultiplier 0xFFFFFFFF with a constant between
//   them: return what is waiting; if nothing is, wait up to the constant for
//   the first byte and return as soon as it comes;
// - otherwise the read ends when the count is read, when the total
//   (multiplier x count + constant, if either is set) has passed since the
//   start, or when more than readInterval passed between two bytes after the
//   first (0 and 0xFFFFFFFF: no interval limit). All zero: only the count ends
//   it.
// Writes end when all is written or the total (multiplier x count + constant,
// if either is set) has passed.

#include "lumitra/platform/serial.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace lumitra::platform::serialtimeouts {

inline constexpr uint32_t kForever = kTimeoutMaximum;

enum class ReadMode {
    ReturnAtOnce,         // what is waiting, no wait
    ReturnAfterFirstByte, // wait for one byte at most `total`, then what is waiting
    UntilCount,           // until the count, the total or the interval
};

struct ReadPlan {
    ReadMode mode = ReadMode::UntilCount;
    std::optional<std::chrono::milliseconds> total;
    std::optional<std::chrono::milliseconds> interval;
};

// multiplier x count + constant, kept far from overflowing the clock.
inline std::chrono::milliseconds totalTime(uint32_t multiplier, uint32_t constant, size_t count) {
    constexpr uint64_t kCap = uint64_t{1} << 52;
    uint64_t perByte = count > kCap / (uint64_t{multiplier} + 1) ? kCap : uint64_t{multiplier} * count;
    uint64_t total = perByte + constant;
    return std::chrono::milliseconds(static_cast<int64_t>(total > kCap ? kCap : total));
}

inline ReadPlan planRead(const CommTimeouts& timeouts, size_t count) {
    ReadPlan plan;
    if (timeouts.readInterval == kForever) {
        if (timeouts.readTotalMultiplier == 0 && timeouts.readTotalConstant == 0) {
            plan.mode = ReadMode::ReturnAtOnce;
            return plan;
        }
        if (timeouts.readTotalMultiplier == kForever && timeouts.readTotalConstant != 0
            && timeouts.readTotalConstant != kForever) {
            plan.mode = ReadMode::ReturnAfterFirstByte;
            plan.total = std::chrono::milliseconds(timeouts.readTotalConstant);
            return plan;
        }
    }
    if (timeouts.readTotalMultiplier != 0 || timeouts.readTotalConstant != 0)
        plan.total = totalTime(timeouts.readTotalMultiplier, timeouts.readTotalConstant, count);
    if (timeouts.readInterval != 0 && timeouts.readInterval != kForever)
        plan.interval = std::chrono::milliseconds(timeouts.readInterval);
    return plan;
}

inline std::optional<std::chrono::milliseconds> writeTotal(const CommTimeouts& timeouts, size_t count) {
    if (timeouts.writeTotalMultiplier == 0 && timeouts.writeTotalConstant == 0)
        return std::nullopt;
    return totalTime(timeouts.writeTotalMultiplier, timeouts.writeTotalConstant, count);
}

} // namespace lumitra::platform::serialtimeouts
