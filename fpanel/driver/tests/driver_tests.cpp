// The driver interface against a device host in the test process.

#include "device_host_fixture.h"

#include "lumitra/driver/driver_device.h"
#include "lumitra/driver/driver_event.h"

namespace lumitra::testing {
namespace {

using namespace std::chrono_literals;
using driver::DriverControl;
using driver::DriverDevice;
using driver::DriverEvent;
using platform::DeviceError;
using platform::WaitEnd;

// Each listed model code gives its device path. Unknown codes, codes that are too short or too
// long, and the empty string give nullopt.
TEST(DriverDeviceNameTest, ModelCodesNameTheirDevices) {
    struct Case {
        const char* modelCode;
        std::optional<std::string_view> device;
    } cases[] = {
        {"330", "\\\\.\\SQBXMODM"}, {"320", "\\\\.\\XQBXMODM"}, {"310", "\\\\.\\QBXMODEM"},
        {"190", "\\\\.\\IQBXMODM"}, {"150", "\\\\.\\DQBXMODM"}, {"400", std::nullopt},
        {"33", std::nullopt},       {"3300", std::nullopt},     {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(driver::driverDeviceNameFor(c.modelCode), c.device) << c.modelCode;
}

// driverEventOf returns the code itself, cast to DriverEvent, only for the listed codes, and
// nothing for the rest.
TEST(DriverEventTest, OnlyTheDefinedCodesAreEvents) {
    for (uint32_t code : {0u, 6u, 15u, 50u, 100u, 102u, 0x101u, 0xFFFFFFFFu})
        EXPECT_FALSE(driver::driverEventOf(code)) << code;
    for (uint32_t code : {1u, 2u, 3u, 4u, 5u, 7u, 10u, 14u, 101u})
        EXPECT_EQ(driver::driverEventOf(code), static_cast<DriverEvent>(code)) << code;
}

class DriverDeviceTest : public ::testing::Test {
protected:
    TemporaryRoot root;
    platform::Environment environment{root.path()};
    // The members are declared in dependency order, so the host thread is joined before the
    // environment and the root are destroyed.
    RecordingDevices devices{environment};

    void SetUp() override {
        ASSERT_EQ(devices.serve("SQBXMODM"), DeviceError::None);
        ASSERT_EQ(devices.serve("XQBXMODM"), DeviceError::None);
        devices.start();
    }

    // Queues events to the routine a registration named.
    void queueToRegistered(const ReceivedControl& registration, const std::vector<std::vector<uint8_t>>& arguments) {
        for (const auto& argument : arguments)
            devices.queueEvent(registration.connection, wordOf(registration.input), argument);
    }

    // Runs the routines in this thread until they have delivered what the
    // test waits for (or the wait gives up).
    template <typename Done>
    static void deliverAll(DriverDevice& device, Done done) {
        waitUntil([&] {
            if (done())
                return true;
            device.waitForEvents(50ms);
            return done();
        });
    }
};

TEST_F(DriverDeviceTest, OpeningAnUnservedDeviceFails) {
    DeviceError error = DeviceError::None;
    EXPECT_EQ(DriverDevice::open("\\\\.\\QBXMODEM", environment, &error), nullptr);
    EXPECT_EQ(error, DeviceError::NotFound);
}

TEST_F(DriverDeviceTest, TheAgentRegistersAndReceivesEventCodes) {
    // The recorded device name shows that kAgentDeviceName is served as SQBXMODM. Registering
    // sends one control with four bytes of input.
    auto device = DriverDevice::open(driver::kAgentDeviceName, environment);
    ASSERT_TRUE(device);
    std::vector<uint32_t> codes;
    ASSERT_TRUE(device->registerAgent([&](uint32_t code) { codes.push_back(code); }));

    auto controls = devices.controls();
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].device, "SQBXMODM");
    EXPECT_EQ(controls[0].code, 0x00220007u);
    EXPECT_EQ(controls[0].input.size(), 4u);

    // The last argument is a single byte and still arrives as code 1.
    queueToRegistered(controls[0], {bytesOf(10), bytesOf(7), bytesOf(3), {1}});
    deliverAll(*device, [&] { return codes.size() >= 4; });
    EXPECT_EQ(codes, (std::vector<uint32_t>{10, 7, 3, 1}));
}

TEST_F(DriverDeviceTest, ThePanelRegistersAndReceivesParameterBlocks) {
    auto device = DriverDevice::open("\\\\.\\XQBXMODM", environment);
    ASSERT_TRUE(device);
    std::vector<uint32_t> codes;
    std::vector<size_t> sizes;
    ASSERT_TRUE(device->registerPanel([&](std::span<const uint8_t> block) {
        codes.push_back(driver::eventCodeOf(block));
        sizes.push_back(block.size());
    }));
    auto controls = devices.controls();
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].device, "XQBXMODM");
    EXPECT_EQ(controls[0].code, 0x00220193u);

    // eventCodeOf reads the code from the block: 101 from the eight-byte block, 13 from the single
    // byte and 0 from the empty block. The sizes show that each whole block reaches the routine.
    queueToRegistered(controls[0], {{101, 0, 0, 0, 9, 9, 9, 9}, {13}, {}});
    deliverAll(*device, [&] { return codes.size() >= 3; });
    EXPECT_EQ(codes, (std::vector<uint32_t>{101, 13, 0}));
    EXPECT_EQ(sizes, (std::vector<size_t>{8, 1, 0}));
}

TEST_F(DriverDeviceTest, ARefusedRegistrationIsReported) {
    // Both registration codes are answered 0, so each register call reports false.
    devices.answer(0x00220007, 0);
    devices.answer(0x00220193, 0);
    auto device = DriverDevice::open(driver::kAgentDeviceName, environment);
    ASSERT_TRUE(device);
    EXPECT_FALSE(device->registerAgent([](uint32_t) {}));
    EXPECT_FALSE(device->registerPanel([](std::span<const uint8_t>) {}));
}

TEST_F(DriverDeviceTest, RepliesAndPanelNotesAreSentWithoutInput) {
    auto device = DriverDevice::open(driver::kAgentDeviceName, environment);
    ASSERT_TRUE(device);
    const DriverControl sent[] = {DriverControl::ChannelDropDone, DriverControl::ChannelDropFailed,
                                  DriverControl::ChannelAddDone,  DriverControl::ChannelAddFailed,
                                  DriverControl::PanelShown,      DriverControl::PanelHidden};
    for (DriverControl control : sent)
        device->send(control);
    auto controls = devices.controls();
    ASSERT_EQ(controls.size(), std::size(sent));
    // The six sends map in order to these codes, each sent with no input.
    const uint32_t codes[] = {0x0022000B, 0x0022000F, 0x00220013, 0x00220017, 0x002201A3, 0x002201A7};
    for (size_t i = 0; i < std::size(codes); ++i) {
        EXPECT_EQ(controls[i].code, codes[i]);
        EXPECT_TRUE(controls[i].input.empty());
    }
}

TEST_F(DriverDeviceTest, TheWaitEndsWhenStoppedFromTheRoutine) {
    auto device = DriverDevice::open(driver::kAgentDeviceName, environment);
    ASSERT_TRUE(device);
    std::vector<uint32_t> codes;
    ASSERT_TRUE(device->registerAgent([&](uint32_t code) {
        codes.push_back(code);
        if (code == 3)
            device->stopWaiting();
    }));
    // The routine stops the wait at 3, so 5 is left queued and the wait returns Stopped after 4
    // and 3.
    queueToRegistered(devices.controls().at(0), {bytesOf(4), bytesOf(3), bytesOf(5)});
    EXPECT_EQ(device->waitForEvents(), WaitEnd::Stopped);
    EXPECT_EQ(codes, (std::vector<uint32_t>{4, 3}));
}

} // namespace
} // namespace lumitra::testing
