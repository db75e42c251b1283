#pragma once
// Splits what the PC sends in command mode into command lines and DLE
// frames, one byte at a time, so it does not matter how the line cuts the
// bytes into chunks.
//
// A command line ends with a carriage return; line feeds are ignored. A
// frame is DLE DC1, its content, DLE "1"; inside it a doubled DLE stands for
// one DLE. A frame start abandons a half-typed line; a DLE followed by
// anything but DC1 (at the start) or "1" or DLE (inside) abandons the frame.

#include <cstdint>
#include <optional>
#include <string>

namespace termsim {

inline constexpr uint8_t kDle = 0x10;
inline constexpr uint8_t kDc1 = 0x11;
inline constexpr char kFrameEnd = '1';

struct CommandItem {
    enum class Kind {
        Line,         // text without its carriage return
        OverlongLine, // a line too long for the terminal's buffer
        Frame,        // frame content, carriage returns kept
    };
    Kind kind;
    std::string text;
};

class CommandReader {
public:
    // The longest line the terminal takes; a configuration half is 126.
    static constexpr size_t kMaxLine = 256;
    static constexpr size_t kMaxFrame = 64;

    std::optional<CommandItem> feed(uint8_t byte);
    void reset();

private:
    enum class State { Line, FrameStart, Frame, FrameDle };

    std::optional<CommandItem> feedLine(uint8_t byte);
    std::optional<CommandItem> feedFrame(uint8_t byte);
    std::optional<CommandItem> feedFrameDle(uint8_t byte);

    State state_ = State::Line;
    std::string line_;
    bool lineOverflowed_ = false;
    std::string frame_;
};

} // namespace termsim
