#pragma once
// Faults of the line asked for by tests, applied to every answer the
// terminal sends (command replies and loader verdicts alike). In order:
// silence drops the answer; truncation cuts it; over-length appends junk;
// garbage puts noise bytes before it; the delay holds it back.

#include "clock.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace termsim {

struct AnswerFaults {
    bool silence = false;
    std::optional<size_t> truncateTo;
    size_t overlong = 0;  // junk bytes appended
    size_t garbage = 0;   // noise bytes put in front
    Milliseconds delay{0};

    std::string describe() const;
};

// Line noise: bytes with the high bit set, so they never form a reply, a
// line end or a loader verdict. Deterministic, so a run can be repeated.
class NoiseSource {
public:
    uint8_t next();

private:
    uint32_t state_ = 0x2545F491u;
};

// The bytes that go on the line for one answer; nothing when silent.
std::optional<std::string> shapeAnswer(std::string answer, const AnswerFaults& faults, NoiseSource& noise);

// The printable junk that over-long answers carry: "JUNK" repeated.
std::string junk(size_t count);

} // namespace termsim
