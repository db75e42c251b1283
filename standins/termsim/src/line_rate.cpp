// termios2 (any bit rate, such as 128000) lives in <asm/termbits.h>, which
// cannot share a file with <termios.h>.
#include "line_rate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace termsim {

std::optional<LineRate> currentLineRate(int masterFd) {
    struct termios2 settings {};
    // On a pty master the terminal ioctls report the slave side, which the
    // PC has set.
    if (::ioctl(masterFd, TCGETS2, &settings) != 0 || settings.c_ospeed == 0)
        return std::nullopt;
    unsigned dataBits = 5;
    switch (settings.c_cflag & CSIZE) {
    case CS6: dataBits = 6; break;
    case CS7: dataBits = 7; break;
    case CS8: dataBits = 8; break;
    default: break;
    }
    unsigned bits = 1 + dataBits + ((settings.c_cflag & PARENB) ? 1 : 0) + ((settings.c_cflag & CSTOPB) ? 2 : 1);
    return LineRate{settings.c_ospeed, bits};
}

} // namespace termsim
