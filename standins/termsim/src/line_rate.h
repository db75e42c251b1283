#pragma once
// The line rate the PC set on its side of the pseudo-terminal, for pacing
// the terminal's answers as a real line would.

#include <chrono>
#include <cstdint>
#include <optional>

namespace termsim {

struct LineRate {
    uint32_t bitsPerSecond;
    unsigned bitsPerCharacter;  // start bit, data bits, parity bit, stop bits

    std::chrono::nanoseconds characterTime() const {
        return std::chrono::nanoseconds(1'000'000'000ull * bitsPerCharacter / bitsPerSecond);
    }
};

// Nothing when the rate cannot be read or is zero (a hung-up line).
std::optional<LineRate> currentLineRate(int masterFd);

} // namespace termsim
