#pragma once
// All of the simulator's timing runs on the monotonic clock; the pure parts
// take the current time as an argument, so tests can drive them directly.

#include <chrono>

namespace termsim {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Milliseconds = std::chrono::milliseconds;

} // namespace termsim
