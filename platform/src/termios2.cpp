/*
 * Reads and writes a serial device's line settings through the kernel's termios2 structure, which
 * carries any baud rate in c_ospeed and c_ispeed. Each writer reads the current state first and
 * changes only its own flags, so settings it does not handle survive. The helpers in the anonymous
 * namespace translate between LineState fields and c_cflag bits in both directions, and flush
 * discards queued data.
 */
#include "termios2.h"

#include <cerrno>
#include <sys/ioctl.h>

#include <asm/termbits.h>

namespace lumitra::platform::termios2 {

namespace {

bool getState(int fd, struct termios2& state) {
    int result;
    do {
        // An ioctl interrupted by a signal is retried rather than reported.
        result = ioctl(fd, TCGETS2, &state);
    } while (result < 0 && errno == EINTR);
    return result == 0;
}

bool setState(int fd, const struct termios2& state) {
    int result;
    do {
        result = ioctl(fd, TCSETS2, &state);
    } while (result < 0 && errno == EINTR);
    return result == 0;
}

tcflag_t sizeFlag(uint8_t byteSize) {
    switch (byteSize) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    // Any size outside 5 to 7 becomes 8.
    default: return CS8;
    }
}

uint8_t byteSizeOf(tcflag_t cflag) {
    switch (cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
    }
}

tcflag_t parityFlags(Parity parity) {
    switch (parity) {
    case Parity::None: return 0;
    case Parity::Odd: return PARENB | PARODD;
    case Parity::Even: return PARENB;
    // With CMSPAR the parity bit is fixed: PARODD makes it 1 (mark), else 0.
    case Parity::Mark: return PARENB | CMSPAR | PARODD;
    case Parity::Space: return PARENB | CMSPAR;
    }
    return 0;
}

Parity parityOf(tcflag_t cflag) {
    if (!(cflag & PARENB))
        return Parity::None;
    bool odd = cflag & PARODD;
    if (cflag & CMSPAR)
        return odd ? Parity::Mark : Parity::Space;
    return odd ? Parity::Odd : Parity::Even;
}

// The speed the driver runs at; the kernel fills c_ospeed in for speeds set
// by their classic code too.
uint32_t baudRateOf(const struct termios2& state) {
    return state.c_ospeed;
}

// The classic code of a speed, so that programs that only know the classic
// codes read it right; BOTHER (speed in c_ospeed) for the others.
tcflag_t speedCode(uint32_t baudRate) {
    struct Classic {
        uint32_t rate;
        tcflag_t code;
    };
    static constexpr Classic kClassic[] = {
        {50, B50},         {75, B75},           {110, B110},         {150, B150},         {200, B200},
        {300, B300},       {600, B600},         {1200, B1200},       {1800, B1800},       {2400, B2400},
        {4800, B4800},     {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
        {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},   {576000, B576000},
        {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
        {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
    };
    // Only exact rates get their classic code: 115200 gives B115200, while 250000 gives BOTHER and
    // lives in c_ospeed alone.
    for (const Classic& classic : kClassic)
        if (classic.rate == baudRate)
            return classic.code;
    return BOTHER;
}

} // namespace

bool makeRaw(int fd) {
    struct termios2 state {};
    if (!getState(fd, state))
        return false;
    // Turns off input translation, software flow control and parity checking so bytes reach the
    // reader unchanged; writeLineState sets IXON and IXOFF again as the line asks.
    state.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY
                       | IUCLC | IMAXBEL | INPCK);
    state.c_oflag &= ~OPOST;
    // Without ICANON and ISIG, line editing and signal characters no longer act on input.
    state.c_lflag &= ~(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG | IEXTEN);
    // CLOCAL: reads and writes do not depend on the carrier line.
    state.c_cflag |= CREAD | CLOCAL;
    // VMIN 1 with VTIME 0: a blocking read waits for at least one byte and then returns what is
    // there.
    state.c_cc[VMIN] = 1;
    state.c_cc[VTIME] = 0;
    return setState(fd, state);
}

std::optional<LineState> readLineState(int fd) {
    struct termios2 state {};
    if (!getState(fd, state))
        return std::nullopt;
    LineState line;
    line.baudRate = baudRateOf(state);
    line.byteSize = byteSizeOf(state.c_cflag);
    line.parity = parityOf(state.c_cflag);
    line.twoStopBits = state.c_cflag & CSTOPB;
    line.ctsFlow = state.c_cflag & CRTSCTS;
    line.outX = state.c_iflag & IXON;
    line.inX = state.c_iflag & IXOFF;
    line.xonChar = static_cast<char>(state.c_cc[VSTART]);
    line.xoffChar = static_cast<char>(state.c_cc[VSTOP]);
    return line;
}

bool writeLineState(int fd, const LineState& line) {
    struct termios2 state {};
    if (!getState(fd, state))
        return false;

    // No input speed of its own (CIBAUD 0): input runs at the output speed.
    state.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    // Both speed fields get the same rate, which the driver uses when the code is BOTHER.
    state.c_cflag |= speedCode(line.baudRate);
    state.c_ospeed = line.baudRate;
    state.c_ispeed = line.baudRate;

    // All format and flow bits are cleared first so a feature turned off takes effect, then set
    // from the line.
    state.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    state.c_cflag |= sizeFlag(line.byteSize) | parityFlags(line.parity);
    if (line.twoStopBits)
        state.c_cflag |= CSTOPB;
    if (line.ctsFlow)
        state.c_cflag |= CRTSCTS;

    // IXANY is cleared too, so only the XON character restarts output.
    state.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (line.outX)
        state.c_iflag |= IXON;
    if (line.inX)
        state.c_iflag |= IXOFF;
    state.c_cc[VSTART] = static_cast<cc_t>(line.xonChar);
    state.c_cc[VSTOP] = static_cast<cc_t>(line.xoffChar);
    return setState(fd, state);
}

bool flush(int fd, bool input, bool output) {
    if (!input && !output)
        return true;
    // TCFLSH takes its selector by value, not through a pointer.
    int which = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
    int result;
    do {
        result = ioctl(fd, TCFLSH, which);
    } while (result < 0 && errno == EINTR);
    return result == 0;
}

} // namespace lumitra::platform::termios2
