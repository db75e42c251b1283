#pragma once
// The line of a serial device in the terms of the line control block: the
// settings as the driver keeps them, the modem lines and the line errors.

#include "lumitra/platform/serial.h"
#include "termios2.h"

#include <cstdint>
#include <optional>

#include <linux/serial.h>

namespace lumitra::platform::serial_line {

// Raises or drops a modem line (TIOCM_DTR, TIOCM_RTS); NotSupported on a
// device without modem lines.
SerialError setModemLine(int fd, int line, bool raised);
// What DTR_CONTROL_ENABLE and friends mean for the line right now; the
// handshake modes have no counterpart in the driver and leave the line up.
SerialError applyModemControl(int fd, DtrControl dtr, RtsControl rts);

bool validSettings(const LineSettings& settings);
termios2::LineState lineStateOf(const LineSettings& settings);
// Whether the driver took what was asked (a pseudo-terminal, which keeps no
// format, is not asked about byte size and parity).
bool stateTook(const termios2::LineState& actual, const termios2::LineState& wanted, bool keepsFormat);
// The driver's state in the terms of the line control block; what the driver
// does not keep comes from `remembered`.
LineSettings settingsOf(const termios2::LineState& state, LineSettings remembered, bool keepsFormat);

// The line-error bits between two readings of the driver's counters.
uint32_t errorBitsBetween(const serial_icounter_struct& before, const serial_icounter_struct& after);
// The driver's counters; nothing on a device that keeps none.
std::optional<serial_icounter_struct> readErrorCounters(int fd);

} // namespace lumitra::platform::serial_line
