/*
 * Wraps a platform device as the modem driver. open finds the device by name. registerAgent and
 * registerPanel store a routine in the device and pass its number to the driver in a control. send
 * issues controls that carry no input, and the wait calls run the queued routines on the calling
 * thread.
 */
#include "lumitra/driver/driver_device.h"

#include "lumitra/platform/environment.h"

#include <array>
#include <utility>

namespace lumitra::driver {

using platform::Device;
using platform::DeviceError;

namespace {

struct ModelDevice {
    std::string_view modelCode;
    std::string_view deviceName;
};

// Model codes must match exactly; "330" maps to the same device name as kAgentDeviceName.
constexpr std::array kModelDevices{
    ModelDevice{"330", "\\\\.\\SQBXMODM"}, ModelDevice{"320", "\\\\.\\XQBXMODM"},
    ModelDevice{"310", "\\\\.\\QBXMODEM"}, ModelDevice{"190", "\\\\.\\IQBXMODM"},
    ModelDevice{"150", "\\\\.\\DQBXMODM"},
};

// A routine's number travels as the 4 bytes a driver is handed for a routine's
// address, little-endian.
std::array<uint8_t, 4> routineInput(uint32_t number) {
    // For example, the number 0x01020304 becomes the bytes 04 03 02 01.
    return {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number >> 16),
            static_cast<uint8_t>(number >> 24)};
}

// The agent's argument: the event code as a little-endian 32-bit word. Short
// arguments read as if zero-padded.
uint32_t agentEventCode(std::span<const uint8_t> argument) {
    uint32_t code = 0;
    // A longer argument is cut to its first 4 bytes, and an empty one gives 0. For example, {0x0A}
    // gives 10, the Dcd event.
    for (size_t i = 0; i < argument.size() && i < 4; ++i)
        code |= uint32_t(argument[i]) << (8 * i);
    return code;
}

} // namespace

std::optional<std::string_view> driverDeviceNameFor(std::string_view modelCode) {
    for (const ModelDevice& entry : kModelDevices)
        if (entry.modelCode == modelCode)
            return entry.deviceName;
    return std::nullopt;
}

uint32_t eventCodeOf(std::span<const uint8_t> parameterBlock) {
    // Only the first byte is read, so only codes up to 255 can be told apart.
    return parameterBlock.empty() ? 0 : parameterBlock[0];
}

DriverDevice::DriverDevice(std::unique_ptr<Device> device) : device_(std::move(device)) {}

std::unique_ptr<DriverDevice> DriverDevice::open(std::string_view deviceName, DeviceError* error) {
    return open(deviceName, platform::Environment::current(), error);
}

std::unique_ptr<DriverDevice> DriverDevice::open(std::string_view deviceName,
                                                 const platform::Environment& environment, DeviceError* error) {
    std::unique_ptr<Device> device = Device::open(deviceName, environment, error);
    if (!device)
        return nullptr;
    // The constructor is private, so std::make_unique cannot reach it and new is used instead.
    return std::unique_ptr<DriverDevice>(new DriverDevice(std::move(device)));
}

bool DriverDevice::registerRoutine(DriverControl control, platform::DeviceRoutine routine) {
    // The device assigns the routine a number, and only that number reaches the driver, as 4
    // bytes.
    uint32_t number = device_->addRoutine(std::move(routine));
    return device_->ioControl(static_cast<uint32_t>(control), routineInput(number), kDriverControlTimeout).succeeded();
}

bool DriverDevice::registerAgent(AgentEventRoutine routine) {
    // The agent's routine is wrapped so that the raw argument becomes a 32-bit event code; the
    // panel's routine gets the block unchanged.
    return registerRoutine(DriverControl::RegisterAgent,
                           [routine = std::move(routine)](std::span<const uint8_t> argument) {
                               routine(agentEventCode(argument));
                           });
}

bool DriverDevice::registerPanel(PanelEventRoutine routine) {
    return registerRoutine(DriverControl::RegisterPanel, std::move(routine));
}

bool DriverDevice::send(DriverControl control) {
    // The result is the control's success, waiting at most kDriverControlTimeout (5000 ms).
    return device_->ioControl(static_cast<uint32_t>(control), {}, kDriverControlTimeout).succeeded();
}

platform::WaitEnd DriverDevice::waitForEvents() {
    return device_->waitAlertable();
}

platform::WaitEnd DriverDevice::waitForEvents(platform::Milliseconds timeout) {
    return device_->waitAlertable(timeout);
}

void DriverDevice::stopWaiting() {
    device_->stopWaiting();
}

} // namespace lumitra::driver
