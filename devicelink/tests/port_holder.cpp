// Another program holding a COM port: opens the port named on the command
// line in the environment it is given, says "held", and keeps the port until
// its standard input closes (or a minute has passed).

#include <poll.h>
#include <unistd.h>

#include <cstdio>

#include "lumitra/platform/serial.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s COMn\n", argv[0]);
        return 2;
    }
    lumitra::platform::SerialError error = lumitra::platform::SerialError::None;
    auto port = lumitra::platform::SerialPort::open(argv[1], &error);
    if (!port) {
        std::printf("failed: %s\n", lumitra::platform::toString(error));
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    pollfd input{STDIN_FILENO, POLLIN, 0};
    ::poll(&input, 1, 60000);
    return 0;
}
