// Port names, their links in dosdevices/ and what opening them gives.

#include "lumitra/platform/environment.h"
#include "lumitra/platform/serial.h"
#include "serial_test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lumitra::platform {
namespace {

namespace fs = std::filesystem;
using testing::PseudoTerminal;

fs::path dosDevices() {
    return Environment::current().dosDevices();
}

// Every test starts with no port mapped, also when several run in one process.
class SerialNames : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        // The error_code overload ignores a directory that does not exist yet. The directory is
        // then created again, empty.
        fs::remove_all(dosDevices(), ec);
        fs::create_directories(dosDevices());
    }
};

TEST_F(SerialNames, EverySpellingOfAPortReachesItsLink) {
    fs::path device = Environment::current().root() / "some-device";
    ASSERT_TRUE(SerialPort::mapPort("COM2", device));
    for (const char* name : {"COM2", "com2", "Com2", "\\\\.\\COM2", "\\\\.\\com2"})
        EXPECT_EQ(SerialPort::devicePath(name), device) << name;
}

// Each of these must be refused in all three places. devicePath finds nothing, mapPort maps
// nothing, and open reports NoSuchPort rather than OpenFailed.
TEST_F(SerialNames, OtherNamesAreNoPorts) {
    fs::path device = Environment::current().root() / "some-device";
    ASSERT_TRUE(SerialPort::mapPort("COM1", device));
    for (const char* name : {"", "COM", "COM0", "COM10", "COM1:", " COM1", "CO1", "COMA", "LPT1",
                             "\\\\.\\", "\\\\.\\LPT1", "\\\\?\\COM1", "\\.\\COM1", "..\\COM1"}) {
        EXPECT_EQ(SerialPort::devicePath(name), std::nullopt) << name;
        EXPECT_FALSE(SerialPort::mapPort(name, device)) << name;
        SerialError error = SerialError::None;
        EXPECT_EQ(SerialPort::open(name, &error), nullptr) << name;
        EXPECT_EQ(error, SerialError::NoSuchPort) << name;
    }
}

TEST_F(SerialNames, UnmappedPortIsNoSuchPort) {
    SerialError error = SerialError::None;
    EXPECT_EQ(SerialPort::devicePath("COM3"), std::nullopt);
    EXPECT_EQ(SerialPort::open("COM3", &error), nullptr);
    EXPECT_EQ(error, SerialError::NoSuchPort);
}

// A link whose target is missing counts as no port, the same as having no link.
TEST_F(SerialNames, PortLinkedToAMissingDeviceIsNoSuchPort) {
    ASSERT_TRUE(SerialPort::mapPort("COM1", "/dev/pts/no-such-terminal"));
    SerialError error = SerialError::None;
    EXPECT_EQ(SerialPort::open("COM1", &error), nullptr);
    EXPECT_EQ(error, SerialError::NoSuchPort);
}

// The device exists but is a plain file, so the port is found and the open itself fails with
// OpenFailed.
TEST_F(SerialNames, DeviceThatIsNoSerialLineFailsToOpen) {
    fs::path file = Environment::current().root() / "plain-file";
    std::ofstream(file) << "not a terminal";
    ASSERT_TRUE(SerialPort::mapPort("COM2", file));
    SerialError error = SerialError::None;
    EXPECT_EQ(SerialPort::open("COM2", &error), nullptr);
    EXPECT_EQ(error, SerialError::OpenFailed);
}

TEST_F(SerialNames, OpeningAPortNameOpensItsDevice) {
    PseudoTerminal line;
    ASSERT_TRUE(line.valid());
    ASSERT_TRUE(SerialPort::mapPort("COM1", line.slavePath()));
    SerialError error = SerialError::IoError;
    auto port = SerialPort::open("\\\\.\\COM1", &error);
    ASSERT_NE(port, nullptr) << toString(error);
    EXPECT_EQ(error, SerialError::None);
    // device() gives the resolved path of the slave, and a write through the port reaches the
    // master side.
    EXPECT_EQ(port->device(), fs::canonical(line.slavePath()));
    ASSERT_EQ(port->write("AT\r"), 3u);
    EXPECT_EQ(line.receive(3), "AT\r");
}

// Mapping again under another spelling replaces the link. The port then opens the second terminal.
TEST_F(SerialNames, MappingAgainReplacesTheLink) {
    PseudoTerminal first, second;
    ASSERT_TRUE(first.valid() && second.valid());
    ASSERT_TRUE(SerialPort::mapPort("COM4", first.slavePath()));
    ASSERT_TRUE(SerialPort::mapPort("com4", second.slavePath()));

    EXPECT_EQ(SerialPort::devicePath("COM4"), second.slavePath());
    auto port = SerialPort::open("COM4");
    ASSERT_NE(port, nullptr);
    ASSERT_EQ(port->write("x"), 1u);
    EXPECT_EQ(second.receive(1), "x");

    // One link, no leftovers of the replacement.
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(dosDevices()))
        entries.push_back(entry.path().filename().string());
    // Exactly one entry remains, and it is named in lower case whatever spelling was mapped.
    EXPECT_EQ(entries, std::vector<std::string>{"com4"});
    EXPECT_TRUE(fs::is_symlink(dosDevices() / "com4"));
}

// A link made by hand in capitals is found by a lower-case lookup. Mapping again replaces it with
// a lower-case link and removes the capitalised one.
TEST_F(SerialNames, LinkSpeltInCapitalsIsFoundAndReplaced) {
    fs::path oldDevice = Environment::current().root() / "old";
    fs::path newDevice = Environment::current().root() / "new";
    fs::create_symlink(oldDevice, dosDevices() / "COM3");
    EXPECT_EQ(SerialPort::devicePath("com3"), oldDevice);

    ASSERT_TRUE(SerialPort::mapPort("COM3", newDevice));
    EXPECT_EQ(SerialPort::devicePath("COM3"), newDevice);
    // symlink_status looks at the link itself, because its target "old" never exists.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dosDevices() / "COM3")));
}

// A relative link target is resolved against the dosdevices folder. weakly_canonical compares the
// paths even though the device does not exist.
TEST_F(SerialNames, RelativeLinkIsReadFromTheLinkFolder) {
    fs::path device = Environment::current().root() / "dev-elsewhere";
    fs::create_symlink("../dev-elsewhere", dosDevices() / "com2");
    EXPECT_EQ(fs::weakly_canonical(*SerialPort::devicePath("COM2")), fs::weakly_canonical(device));
}

} // namespace
} // namespace lumitra::platform
