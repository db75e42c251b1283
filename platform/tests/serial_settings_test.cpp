// Line settings on a real pseudo-terminal: what is set is what the device
// keeps, what it cannot keep is refused, and an open leaves a raw line.

#include "lumitra/platform/serial.h"
#include "serial_test_support.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace lumitra::platform {
namespace {

using namespace std::chrono_literals;
using testing::PseudoTerminal;

// The flags the terminal driver holds for the device, looked at without the
// serial layer.
termios driverState(const std::filesystem::path& device) {
    // Opens its own descriptor, non-blocking so the open cannot wait on the line. A zeroed termios
    // is returned when the open fails.
    termios state{};
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
        EXPECT_EQ(::tcgetattr(fd, &state), 0);
        ::close(fd);
    }
    return state;
}

struct LineCase {
    uint32_t baudRate;
    uint8_t byteSize;
    Parity parity;
    StopBits stopBits;
    speed_t speedCode;  // the classic code of the speed, B0 for others
};

// Lets gtest print a case in failure messages, with the enums shown as their numbers.
void PrintTo(const LineCase& line, std::ostream* out) {
    *out << line.baudRate << " bit/s, " << int(line.byteSize) << " bits, parity " << int(line.parity)
         << ", stop " << int(line.stopBits);
}

// 9600_7E1, 2400_5S15, ...
std::string nameOfCase(const ::testing::TestParamInfo<LineCase>& info) {
    // Indexes "NOEMS" by the Parity value and the stop table by the StopBits value. The names are
    // right only while those enum values match the order of these tables.
    static const char kParity[] = "NOEMS";
    static const char* const kStop[] = {"1", "15", "2"};
    const LineCase& line = info.param;
    return std::to_string(line.baudRate) + "_" + std::to_string(line.byteSize) + kParity[static_cast<int>(line.parity)]
           + kStop[static_cast<int>(line.stopBits)];
}

class SerialLineSettings : public ::testing::TestWithParam<LineCase> {};

TEST_P(SerialLineSettings, ReadBackAsSetAndSpeedStaysWithTheDevice) {
    const LineCase& line = GetParam();
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.valid());
    {
        auto port = SerialPort::openDevice(terminal.slavePath());
        ASSERT_NE(port, nullptr);
        // Starts from what the port reads, so only the four fields under test change.
        LineSettings settings = *port->lineSettings();
        settings.baudRate = line.baudRate;
        settings.byteSize = line.byteSize;
        settings.parity = line.parity;
        settings.stopBits = line.stopBits;
        SerialError error = SerialError::IoError;
        ASSERT_TRUE(port->setLineSettings(settings, &error)) << toString(error);
        EXPECT_EQ(error, SerialError::None);

        auto readBack = port->lineSettings();
        ASSERT_TRUE(readBack);
        EXPECT_EQ(readBack->baudRate, line.baudRate);
        EXPECT_EQ(readBack->byteSize, line.byteSize);
        EXPECT_EQ(readBack->parity, line.parity);
        EXPECT_EQ(readBack->stopBits, line.stopBits);
    }
    // A new open knows nothing of the last one: what it reads is the device's.
    // A pseudo-terminal keeps speed and stop bits, but no character format.
    auto port = SerialPort::openDevice(terminal.slavePath());
    ASSERT_NE(port, nullptr);
    auto reopened = port->lineSettings();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->baudRate, line.baudRate);
    EXPECT_EQ(reopened->byteSize, 8);
    EXPECT_EQ(reopened->parity, Parity::None);
    // Only one versus more than one stop bit survives a reopen. The driver keeps just the CSTOPB
    // bit, so 1.5 and 2 both come back as not one.
    EXPECT_EQ(reopened->stopBits == StopBits::One, line.stopBits == StopBits::One);

    termios state = driverState(terminal.slavePath());
    EXPECT_EQ((state.c_cflag & CSTOPB) != 0, line.stopBits != StopBits::One);
    // B0 marks speeds such as 128000 that have no classic code, so the driver's speed code is
    // checked only for the others.
    if (line.speedCode != B0) {
        EXPECT_EQ(::cfgetospeed(&state), line.speedCode);
    }
}

// The cases cover every parity, every stop-bit setting, data sizes 5 to 8, and both classic and
// non-classic speeds.
INSTANTIATE_TEST_SUITE_P(Serial, SerialLineSettings,
                         ::testing::Values(LineCase{128000, 8, Parity::None, StopBits::One, B0},
                                           LineCase{115200, 8, Parity::None, StopBits::One, B115200},
                                           LineCase{9600, 7, Parity::Even, StopBits::One, B9600},
                                           LineCase{19200, 6, Parity::Odd, StopBits::Two, B19200},
                                           LineCase{2400, 5, Parity::Space, StopBits::OneAndHalf, B2400},
                                           LineCase{57600, 8, Parity::Mark, StopBits::Two, B57600},
                                           LineCase{300, 7, Parity::Mark, StopBits::One, B300},
                                           LineCase{921600, 8, Parity::Even, StopBits::One, B921600}),
                         nameOfCase);

TEST(SerialSettings, FullLineControlReadsBackAsSet) {
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.valid());
    auto port = SerialPort::openDevice(terminal.slavePath());
    ASSERT_NE(port, nullptr);

    LineSettings wanted;
    wanted.baudRate = 128000;
    wanted.binary = true;
    wanted.parityCheck = true;
    wanted.outxCtsFlow = false;
    wanted.outxDsrFlow = false;
    wanted.dtrControl = DtrControl::Enable;
    wanted.rtsControl = RtsControl::Enable;
    wanted.outX = true;
    wanted.inX = true;
    wanted.xonChar = 0x11;
    wanted.xoffChar = 0x13;
    wanted.xonLimit = 100;
    wanted.xoffLimit = 100;
    ASSERT_TRUE(port->setLineSettings(wanted));

    auto got = port->lineSettings();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->baudRate, 128000u);
    EXPECT_EQ(got->byteSize, 8);
    EXPECT_EQ(got->parity, Parity::None);
    EXPECT_EQ(got->stopBits, StopBits::One);
    EXPECT_TRUE(got->binary);
    EXPECT_TRUE(got->parityCheck);
    EXPECT_FALSE(got->outxCtsFlow);
    EXPECT_FALSE(got->outxDsrFlow);
    EXPECT_EQ(got->dtrControl, DtrControl::Enable);
    EXPECT_EQ(got->rtsControl, RtsControl::Enable);
    EXPECT_TRUE(got->outX);
    EXPECT_TRUE(got->inX);
    EXPECT_EQ(got->xonChar, 0x11);
    EXPECT_EQ(got->xoffChar, 0x13);
    EXPECT_EQ(got->xonLimit, 100);
    EXPECT_EQ(got->xoffLimit, 100);

    // The XON/XOFF flags and both characters must reach the terminal driver itself, not only the
    // port's own read-back.
    termios state = driverState(terminal.slavePath());
    EXPECT_TRUE(state.c_iflag & IXON);
    EXPECT_TRUE(state.c_iflag & IXOFF);
    EXPECT_EQ(state.c_cc[VSTART], 0x11);
    EXPECT_EQ(state.c_cc[VSTOP], 0x13);
}

// The CTS handshake is kept as CRTSCTS in the driver, so a later open reads it back from the
// device.
TEST(SerialSettings, CtsHandshakeIsTheDevicesOwn) {
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.valid());
    {
        auto port = SerialPort::openDevice(terminal.slavePath());
        ASSERT_NE(port, nullptr);
        LineSettings settings;
        settings.outxCtsFlow = true;
        ASSERT_TRUE(port->setLineSettings(settings));
        EXPECT_TRUE(driverState(terminal.slavePath()).c_cflag & CRTSCTS);
    }
    auto port = SerialPort::openDevice(terminal.slavePath());
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->lineSettings()->outxCtsFlow);
}

TEST(SerialSettings, InvalidSettingsAreRefusedAndTheOldOnesStay) {
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.valid());
    auto port = SerialPort::openDevice(terminal.slavePath());
    ASSERT_NE(port, nullptr);
    LineSettings good;
    good.baudRate = 115200;
    ASSERT_TRUE(port->setLineSettings(good));

    struct Case {
        const char* what;
        void (*spoil)(LineSettings&);
    };
    // 1.5 stop bits are refused with 8 data bits, although they are accepted with 5 in the line
    // cases above. 2 stop bits are refused with 5 data bits.
    const Case cases[] = {
        {"no speed", [](LineSettings& s) { s.baudRate = 0; }},
        {"4 data bits", [](LineSettings& s) { s.byteSize = 4; }},
        {"9 data bits", [](LineSettings& s) { s.byteSize = 9; }},
        {"unknown parity", [](LineSettings& s) { s.parity = static_cast<Parity>(7); }},
        {"unknown stop bits", [](LineSettings& s) { s.stopBits = static_cast<StopBits>(3); }},
        {"1.5 stop bits with 8 data bits", [](LineSettings& s) { s.stopBits = StopBits::OneAndHalf; }},
        {"2 stop bits with 5 data bits",
         [](LineSettings& s) {
             s.byteSize = 5;
             s.stopBits = StopBits::Two;
         }},
        {"XON equal to XOFF",
         [](LineSettings& s) {
             s.outX = true;
             s.xonChar = s.xoffChar;
         }},
    };
    for (const Case& bad : cases) {
        LineSettings settings = good;
        // The speed goes from the good 115200 to 9600. If any part of a refused setting were
        // applied, the read-back speed would show 9600.
        settings.baudRate = 9600;  // would show if anything of it were applied
        bad.spoil(settings);
        SerialError error = SerialError::None;
        EXPECT_FALSE(port->setLineSettings(settings, &error)) << bad.what;
        EXPECT_EQ(error, SerialError::InvalidSetting) << bad.what;
        EXPECT_EQ(port->lineSettings()->baudRate, 115200u) << bad.what;
    }
}

TEST(SerialSettings, DtrIsNotSupportedOnAPseudoTerminal) {
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.valid());
    auto port = SerialPort::openDevice(terminal.slavePath());
    ASSERT_NE(port, nullptr);
    for (bool raised : {true, false}) {
        SerialError error = SerialError::None;
        // Raising or lowering DTR directly is refused as NotSupported either way.
        EXPECT_FALSE(port->setDtr(raised, &error));
        EXPECT_EQ(error, SerialError::NotSupported);
    }
    // The line control's DTR and RTS modes do not make the settings fail.
    LineSettings settings;
    settings.dtrControl = DtrControl::Enable;
    settings.rtsControl = RtsControl::Disable;
    SerialError error = SerialError::IoError;
    EXPECT_TRUE(port->setLineSettings(settings, &error));
    EXPECT_EQ(error, SerialError::None);
}

TEST(SerialSettings, OpenLeavesARawLine) {
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.valid());
    termios cooked = driverState(terminal.slavePath());
    // A fresh terminal starts canonical and echoing, so the checks below show that the open
    // changed it.
    ASSERT_TRUE(cooked.c_lflag & (ICANON | ECHO));  // how a fresh terminal starts

    auto port = SerialPort::openDevice(terminal.slavePath());
    ASSERT_NE(port, nullptr);
    // CR, LF, Ctrl-C, XOFF, DEL and a high byte pass unchanged, and nothing
    // is echoed back to the terminal.
    const std::string incoming("a\rb\n\x03\x13\x7f\xff", 8);
    ASSERT_TRUE(terminal.send(incoming));
    std::string received(incoming.size(), '\0');
    auto count = port->read({reinterpret_cast<uint8_t*>(received.data()), received.size()},
                            SteadyClock::now() + testing::kPatience);
    ASSERT_TRUE(count);
    // In canonical or translating mode, CR, LF, Ctrl-C or XOFF would be changed or swallowed, and
    // the 8 bytes would not come back intact.
    EXPECT_EQ(received.substr(0, *count), incoming);

    ASSERT_EQ(port->write("x\n"), 2u);
    // Asks for 3 bytes but expects 2. An echo or a CR added before the LF would make a third byte
    // arrive within the 300 ms.
    EXPECT_EQ(terminal.receive(3, 300ms), "x\n");
}

TEST(SerialSettings, XoffFromThePeerHoldsOutputUntilXon) {
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.valid());
    auto port = SerialPort::openDevice(terminal.slavePath());
    ASSERT_NE(port, nullptr);
    LineSettings settings;
    settings.outX = true;
    ASSERT_TRUE(port->setLineSettings(settings));

    // The marker behind XOFF shows that XOFF has been taken in.
    ASSERT_TRUE(terminal.send("\x13m"));
    // Only the marker is left in the queue, which shows the driver took XOFF as flow control
    // rather than as data.
    ASSERT_TRUE(testing::waitUntil([&] { return port->clearError().inQueue == 1; }));
    auto writing = std::async(std::launch::async,
                              [&] { return port->write("held", SteadyClock::now() + 4 * testing::kPatience); });
    // While XOFF holds, nothing of "held" reaches the peer within 300 ms.
    EXPECT_EQ(terminal.receive(4, 300ms), "");

    // XON releases the held output, and the pending write completes with all 4 bytes.
    ASSERT_TRUE(terminal.send("\x11"));
    EXPECT_EQ(terminal.receive(4), "held");
    EXPECT_EQ(writing.get(), 4u);
}

} // namespace
} // namespace lumitra::platform
