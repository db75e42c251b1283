/*
 * Maps the line control block's settings to and from the driver's termios state, drives DTR and
 * RTS through modem-control ioctls, and turns changes in the driver's interrupt counters into
 * line-error bits. A caller checks settings with validSettings and converts them with lineStateOf
 * for writing. It then compares what the driver reports with stateTook, and folds the driver's
 * state back into settings with settingsOf, which takes whatever the driver cannot hold from the
 * remembered copy. Error bits come from two readings of readErrorCounters passed to
 * errorBitsBetween.
 */
#include "serial_line.h"

#include <cerrno>

#include <sys/ioctl.h>

namespace lumitra::platform::serial_line {

// Modem lines.

static bool isUnsupported(int error) {
    // These errno values mean the device has no modem lines to set, as opposed to a call that
    // failed.
    return error == ENOTTY || error == EINVAL || error == ENOTSUP;
}

SerialError setModemLine(int fd, int line, bool raised) {
    // The ioctl takes a pointer to the bit mask; TIOCMBIS sets the given bits and TIOCMBIC clears
    // them, leaving the other lines as they are.
    int bits = line;
    if (::ioctl(fd, raised ? TIOCMBIS : TIOCMBIC, &bits) == 0)
        return SerialError::None;
    return isUnsupported(errno) ? SerialError::NotSupported : SerialError::IoError;
}

SerialError applyModemControl(int fd, DtrControl dtr, RtsControl rts) {
    // Every mode but Disable raises DTR, Handshake included.
    SerialError dtrResult = setModemLine(fd, TIOCM_DTR, dtr != DtrControl::Disable);
    // RTS_CONTROL_HANDSHAKE is carried by CRTSCTS, which drives RTS itself.
    SerialError rtsResult = rts == RtsControl::Handshake
                                ? SerialError::None
                                : setModemLine(fd, TIOCM_RTS, rts != RtsControl::Disable);
    // NotSupported from either line is folded into success, so a device without modem lines still
    // accepts the settings; only an I/O error is reported.
    if (dtrResult == SerialError::IoError || rtsResult == SerialError::IoError)
        return SerialError::IoError;
    return SerialError::None;
}

// Line settings.

bool validSettings(const LineSettings& settings) {
    if (settings.baudRate == 0)
        return false;
    if (settings.byteSize < 5 || settings.byteSize > 8)
        return false;
    // Rejects enum values above the last enumerator checked for each field, as a cast from a raw
    // byte could produce.
    if (static_cast<uint8_t>(settings.parity) > static_cast<uint8_t>(Parity::Space)
        || static_cast<uint8_t>(settings.stopBits) > static_cast<uint8_t>(StopBits::Two)
        || static_cast<uint8_t>(settings.dtrControl) > static_cast<uint8_t>(DtrControl::Handshake)
        || static_cast<uint8_t>(settings.rtsControl) > static_cast<uint8_t>(RtsControl::Toggle))
        return false;
    // One and a half stop bits exist only with 5 data bits, two only without.
    if (settings.stopBits == StopBits::OneAndHalf && settings.byteSize != 5)
        return false;
    if (settings.stopBits == StopBits::Two && settings.byteSize == 5)
        return false;
    // With software flow control on in either direction, XON and XOFF must differ or start could
    // not be told from stop.
    if ((settings.outX || settings.inX) && settings.xonChar == settings.xoffChar)
        return false;
    return true;
}

termios2::LineState lineStateOf(const LineSettings& settings) {
    termios2::LineState state;
    state.baudRate = settings.baudRate;
    state.byteSize = settings.byteSize;
    state.parity = settings.parity;
    // The driver knows only one or two stop bits; OneAndHalf and Two both set it, and settingsOf
    // tells them apart again by byte size.
    state.twoStopBits = settings.stopBits != StopBits::One;
    // RTS handshake is carried by the same CRTSCTS flag as CTS output flow, so either one asks for
    // it.
    state.ctsFlow = settings.outxCtsFlow || settings.rtsControl == RtsControl::Handshake;
    state.outX = settings.outX;
    state.inX = settings.inX;
    state.xonChar = settings.xonChar;
    state.xoffChar = settings.xoffChar;
    return state;
}

// Within the 2 % the kernel itself allows when it matches a speed.
static bool sameSpeed(uint32_t actual, uint32_t wanted) {
    uint64_t difference = actual > wanted ? actual - wanted : wanted - actual;
    // Integer form of a difference of at most 2 % of wanted: wanted 9600 allows up to 192 either
    // way, since 192 x 50 = 9600. The 64-bit difference keeps the product from overflowing.
    return difference * 50 <= wanted;
}

bool stateTook(const termios2::LineState& actual, const termios2::LineState& wanted, bool keepsFormat) {
    bool formatTook = !keepsFormat || (actual.byteSize == wanted.byteSize && actual.parity == wanted.parity);
    return sameSpeed(actual.baudRate, wanted.baudRate) && formatTook && actual.twoStopBits == wanted.twoStopBits
           && actual.ctsFlow == wanted.ctsFlow && actual.outX == wanted.outX && actual.inX == wanted.inX
           && actual.xonChar == wanted.xonChar && actual.xoffChar == wanted.xoffChar;
}

LineSettings settingsOf(const termios2::LineState& state, LineSettings remembered, bool keepsFormat) {
    LineSettings settings = remembered;
    settings.baudRate = state.baudRate;
    if (keepsFormat) {
        settings.byteSize = state.byteSize;
        settings.parity = state.parity;
    }
    // Example: twoStopBits with byteSize 5 gives OneAndHalf, and with byteSize 8 gives Two, the
    // only pairings validSettings allows.
    if (!state.twoStopBits)
        settings.stopBits = StopBits::One;
    else
        settings.stopBits = settings.byteSize == 5 ? StopBits::OneAndHalf : StopBits::Two;
    // With CRTSCTS on, the caller's choice of outxCtsFlow or RTS handshake is kept, and
    // outxCtsFlow is the default. With it off, both are cleared and Handshake becomes Enable,
    // which leaves RTS raised.
    if (state.ctsFlow) {
        if (!settings.outxCtsFlow && settings.rtsControl != RtsControl::Handshake)
            settings.outxCtsFlow = true;
    } else {
        settings.outxCtsFlow = false;
        if (settings.rtsControl == RtsControl::Handshake)
            settings.rtsControl = RtsControl::Enable;
    }
    settings.outX = state.outX;
    settings.inX = state.inX;
    settings.xonChar = state.xonChar;
    settings.xoffChar = state.xoffChar;
    return settings;
}

// Line errors, from the driver's counters.

uint32_t errorBitsBetween(const serial_icounter_struct& before, const serial_icounter_struct& after) {
    uint32_t errors = 0;
    // Any change in a counter between the two readings sets its bit, however many errors occurred.
    if (after.buf_overrun != before.buf_overrun)
        errors |= kErrorRxOver;
    if (after.overrun != before.overrun)
        errors |= kErrorOverrun;
    if (after.parity != before.parity)
        errors |= kErrorParity;
    if (after.frame != before.frame)
        errors |= kErrorFrame;
    if (after.brk != before.brk)
        errors |= kErrorBreak;
    return errors;
}

std::optional<serial_icounter_struct> readErrorCounters(int fd) {
    serial_icounter_struct counters{};
    // Any failure of the ioctl gives nullopt, so a device without counters and an I/O error look
    // the same to the caller.
    if (::ioctl(fd, TIOCGICOUNT, &counters) != 0)
        return std::nullopt;
    return counters;
}

} // namespace lumitra::platform::serial_line
