/*
 * Shapes each outgoing answer by the test-requested faults, drawing the noise bytes from a
 * deterministic xorshift32 generator.
 */
#include "answer_faults.h"

namespace termsim {

uint8_t NoiseSource::next() {
    // xorshift32
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The high bit is always set and the low seven bits come from the state; a nonzero seed never
    // reaches zero under xorshift.
    return static_cast<uint8_t>(0x80 | (state_ & 0x7F));
}

std::string junk(size_t count) {
    static constexpr std::string_view kJunk = "JUNK";
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += kJunk[i % kJunk.size()];
    return text;
}

std::optional<std::string> shapeAnswer(std::string answer, const AnswerFaults& faults, NoiseSource& noise) {
    if (faults.silence)
        return std::nullopt;
    // Truncation comes before the junk, so the junk is never cut: a 6-byte answer with truncateTo
    // 3, overlong 5 and garbage 2 gives 2 noise bytes, the first 3 answer bytes, then "JUNKJ".
    if (faults.truncateTo && answer.size() > *faults.truncateTo)
        answer.resize(*faults.truncateTo);
    answer += junk(faults.overlong);
    std::string noiseBytes;
    for (size_t i = 0; i < faults.garbage; ++i)
        noiseBytes += static_cast<char>(noise.next());
    return noiseBytes + answer;
}

std::string AnswerFaults::describe() const {
    std::string text = "silence=" + std::string(silence ? "on" : "off");
    text += " truncate=" + (truncateTo ? std::to_string(*truncateTo) : std::string("off"));
    text += " overlong=" + std::to_string(overlong);
    text += " garbage=" + std::to_string(garbage);
    text += " delay=" + std::to_string(delay.count());
    return text;
}

} // namespace termsim
