// Another process that opens a serial device, for the tests of exclusive
// opening: says what the open gave (the SerialError's number on a line of
// its own) and, unless only trying, holds the device until its standard
// input ends or it is killed.
//
//   platform_serial_holder try DEVICE     open, say, close, end
//   platform_serial_holder hold DEVICE    open as our programs do, say, hold
//   platform_serial_holder plain DEVICE   open() as another serial tool might, say, hold

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "lumitra/platform/serial.h"

using lumitra::platform::SerialError;
using lumitra::platform::SerialPort;

namespace {

void say(SerialError result) {
    std::printf("%d\n", static_cast<int>(result));
    std::fflush(stdout);
}

void holdUntilInputEnds() {
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s try|hold|plain DEVICE\n", argv[0]);
        return 2;
    }
    const std::string_view mode = argv[1];
    const char* device = argv[2];
    if (mode == "plain") {
        int fd = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK);
        say(fd >= 0 ? SerialError::None : SerialError::OpenFailed);
        holdUntilInputEnds();
        return 0;
    }
    SerialError error = SerialError::IoError;
    auto port = SerialPort::openDevice(device, &error);
    say(error);
    if (mode == "hold")
        holdUntilInputEnds();
    return 0;
}
