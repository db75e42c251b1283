#pragma once
// The terminal driver's side of a serial port: the line state the kernel keeps
// (speed, character format, flow control), raw mode and queue flushing.
//
// Speeds are set as plain numbers (termios2 with BOTHER), so rates outside the
// classic table such as 128000 bit/s work. The kernel headers that offer
// termios2 clash with <termios.h>, so this is the only place that includes
// them, and nothing here needs <termios.h>.

#include "lumitra/platform/serial.h"

#include <cstdint>
#include <optional>

namespace lumitra::platform::termios2 {

// The line settings the terminal driver keeps.
struct LineState {
    uint32_t baudRate = 9600;
    uint8_t byteSize = 8;   // 5 to 8
    Parity parity = Parity::None;
    bool twoStopBits = false;
    bool ctsFlow = false;   // RTS/CTS hardware handshake
    bool outX = false;      // output stops on XOFF, resumes on XON
    bool inX = false;       // XOFF/XON sent when the input fills up
    char xonChar = 0x11;
    char xoffChar = 0x13;
};

// Switches off everything a terminal does to the bytes (echo, line editing,
// signals, CR/LF translation, software flow control) and lets the line run
// without modem-control lines. Speed, format and hardware flow stay.
bool makeRaw(int fd);

std::optional<LineState> readLineState(int fd);

// Applies the state at once; the caller reads it back to see what took.
bool writeLineState(int fd, const LineState& state);

// Drops bytes not yet read (input) or not yet sent (output).
bool flush(int fd, bool input, bool output);

} // namespace lumitra::platform::termios2
