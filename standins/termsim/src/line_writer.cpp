/*
 * Queues answers with release times and writes them to the pseudo-terminal master from the
 * caller's loop: send enqueues, writeDue writes what is due, and nextWake tells the loop when to
 * call writeDue again. When paced, lineFreeAt_ tracks when the line would be free after the bytes
 * already written, and each answer is cut into slices at the rate read from the PC's side. EAGAIN
 * from the master sets waitingForRoom_, which halts writing until roomAvailable.
 */
#include "line_writer.h"

#include "pseudo_terminal.h"
#include "transcript.h"

#include <algorithm>
#include <cerrno>
#include <span>
#include <unistd.h>

namespace termsim {

namespace {
// Paced output goes out in slices of this much line time, small enough that
// the PC sees a steady stream.
constexpr std::chrono::microseconds kPacingSlice{1000};
} // namespace

void LineWriter::send(std::string bytes, TimePoint releaseAt) {
    if (bytes.empty())
        return;
    // Example: with the last answer due at t=100 ms, one sent for t=50 ms is held to t=100 ms.
    if (!queue_.empty())
        releaseAt = std::max(releaseAt, queue_.back().releaseAt);
    queue_.push_back({releaseAt, std::move(bytes)});
}

void LineWriter::dropFront(std::string_view reason) {
    const Pending& front = queue_.front();
    transcript_.note(std::string(reason) + ": " + std::to_string(front.bytes.size() - front.sent) +
                     " bytes lost");
    queue_.pop_front();
}

void LineWriter::discardAll(std::string_view reason) {
    while (!queue_.empty())
        dropFront(reason);
    waitingForRoom_ = false;
}

size_t LineWriter::chunkSize(TimePoint now, const Pending& pending) {
    size_t remaining = pending.bytes.size() - pending.sent;
    if (!paced_)
        return remaining;
    // The rate is read again at the start of each answer, so a rate the PC changes between answers
    // takes effect; if it cannot be read, the rest goes out unpaced.
    if (pending.sent == 0 || !pacingRate_)
        pacingRate_ = currentLineRate(pty_.master());
    if (!pacingRate_)
        return remaining;
    // Keeps an idle line from building up credit that would let bytes burst out later.
    if (lineFreeAt_ < now)
        lineFreeAt_ = now;
    // Example: at 115200 bits/s with 10 bits a character, a character takes 86805 ns, so a slice
    // is 11 bytes; at 9600 bits/s the quotient is 0 and the clamp makes it 1.
    auto perSlice = static_cast<size_t>(kPacingSlice / pacingRate_->characterTime());
    return std::clamp<size_t>(perSlice, 1, remaining);
}

void LineWriter::writeDue(TimePoint now) {
    while (!queue_.empty() && !waitingForRoom_) {
        Pending& front = queue_.front();
        if (now < front.releaseAt)
            return;
        // The whole front answer is dropped, including bytes not yet written.
        if (pty_.hungUp()) {
            dropFront("line hung up");
            continue;
        }
        if (!pty_.pcHasPortOpen()) {
            dropFront("port closed on the PC");
            continue;
        }
        if (paced_ && now < lineFreeAt_)
            return;
        size_t chunk = chunkSize(now, front);
        ssize_t written = ::write(pty_.master(), front.bytes.data() + front.sent, chunk);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                waitingForRoom_ = true;
                return;
            }
            dropFront("write failed");
            continue;
        }
        auto bytes = std::span(reinterpret_cast<const uint8_t*>(front.bytes.data()) + front.sent,
                               static_cast<size_t>(written));
        transcript_.toPc(bytes);
        bytesSent_ += bytes.size();
        // The line stays busy for as many character times as bytes were written.
        if (paced_ && pacingRate_)
            lineFreeAt_ += pacingRate_->characterTime() * written;
        front.sent += static_cast<size_t>(written);
        if (front.sent == front.bytes.size())
            queue_.pop_front();
    }
}

std::optional<TimePoint> LineWriter::nextWake(TimePoint now) const {
    if (queue_.empty() || waitingForRoom_)
        return std::nullopt;
    TimePoint wake = queue_.front().releaseAt;
    if (paced_)
        wake = std::max(wake, lineFreeAt_);
    // Never earlier than now, so an answer already due gives an immediate wake.
    return std::max(wake, now);
}

} // namespace termsim
