#pragma once
// The terminal's sending side: answers wait until their release time (a
// delay fault), go out in order, optionally paced at the line rate the PC
// set, and are lost while no PC holds the port, as on a real line. Every
// byte that goes out is written to the transcript.

#include "clock.h"
#include "line_rate.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace termsim {

class PseudoTerminal;
class Transcript;

class LineWriter {
public:
    LineWriter(PseudoTerminal& pty, Transcript& transcript) : pty_(pty), transcript_(transcript) {}

    void setPacing(bool paced) { paced_ = paced; }

    // Answers keep their order: one is never released before an earlier one.
    void send(std::string bytes, TimePoint releaseAt);
    void writeDue(TimePoint now);
    // When writeDue has something to do next; nothing while idle or while
    // waiting for room on the line.
    std::optional<TimePoint> nextWake(TimePoint now) const;
    bool waitingForRoom() const { return waitingForRoom_; }
    void roomAvailable() { waitingForRoom_ = false; }
    void discardAll(std::string_view reason);
    uint64_t bytesSent() const { return bytesSent_; }

private:
    struct Pending {
        TimePoint releaseAt;
        std::string bytes;
        size_t sent = 0;
    };

    size_t chunkSize(TimePoint now, const Pending& pending);
    void dropFront(std::string_view reason);

    PseudoTerminal& pty_;
    Transcript& transcript_;
    std::deque<Pending> queue_;
    uint64_t bytesSent_ = 0;
    bool paced_ = false;
    bool waitingForRoom_ = false;
    TimePoint lineFreeAt_{};
    std::optional<LineRate> pacingRate_;
};

} // namespace termsim
