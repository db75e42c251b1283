/*
 * Turns a byte stream into command lines and DLE frames with a four-state machine, so feeding one
 * byte at a time gives the same result however the input was chunked. feed returns an item only on
 * the byte that completes it.
 */
#include "command_reader.h"

namespace termsim {

namespace {
constexpr uint8_t kCr = '\r';
constexpr uint8_t kLf = '\n';
} // namespace

void CommandReader::reset() {
    state_ = State::Line;
    line_.clear();
    lineOverflowed_ = false;
    frame_.clear();
}

std::optional<CommandItem> CommandReader::feed(uint8_t byte) {
    switch (state_) {
    case State::Line:
        return feedLine(byte);
    case State::FrameStart:
        if (byte == kDc1) {
            state_ = State::Frame;
            frame_.clear();
            return std::nullopt;
        }
        // After a DLE not followed by DC1, the DLE is dropped and this byte is handled as the
        // first byte of a new line.
        state_ = State::Line;
        return feedLine(byte);
    case State::Frame:
        return feedFrame(byte);
    case State::FrameDle:
        return feedFrameDle(byte);
    }
    return std::nullopt;
}

std::optional<CommandItem> CommandReader::feedLine(uint8_t byte) {
    if (byte == kDle) {
        line_.clear();
        lineOverflowed_ = false;
        state_ = State::FrameStart;
        return std::nullopt;
    }
    if (byte == kLf)
        return std::nullopt;
    if (byte == kCr) {
        // Bytes past kMaxLine are dropped but remembered, and the whole line is reported as
        // overlong when its CR arrives; an empty line yields nothing.
        CommandItem item{lineOverflowed_ ? CommandItem::Kind::OverlongLine : CommandItem::Kind::Line,
                         std::move(line_)};
        line_.clear();
        lineOverflowed_ = false;
        if (item.kind == CommandItem::Kind::Line && item.text.empty())
            return std::nullopt;
        return item;
    }
    if (line_.size() < kMaxLine)
        line_ += static_cast<char>(byte);
    else
        lineOverflowed_ = true;
    return std::nullopt;
}

std::optional<CommandItem> CommandReader::feedFrame(uint8_t byte) {
    if (byte == kDle) {
        state_ = State::FrameDle;
        return std::nullopt;
    }
    // A frame that grows past kMaxFrame is abandoned with the reader reset, and the bytes after it
    // are read as a line.
    if (frame_.size() >= kMaxFrame) {
        reset();
        return std::nullopt;
    }
    frame_ += static_cast<char>(byte);
    return std::nullopt;
}

std::optional<CommandItem> CommandReader::feedFrameDle(uint8_t byte) {
    if (byte == kFrameEnd) {
        CommandItem item{CommandItem::Kind::Frame, std::move(frame_)};
        reset();
        return item;
    }
    if (byte == kDle && frame_.size() < kMaxFrame) {
        frame_ += static_cast<char>(kDle);
        state_ = State::Frame;
        return std::nullopt;
    }
    reset();
    return std::nullopt;
}

} // namespace termsim
