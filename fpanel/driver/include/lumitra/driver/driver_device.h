#pragma once
// The terminal's virtual modem driver as the panel and the link agent see it:
// a device opened by name, controls sent to it, and an event routine it calls
// back. The driver queues each event to the thread that registered, and the
// event runs there while that thread waits alertably, one at a time, in the
// order queued.

#include "lumitra/driver/driver_control.h"
#include "lumitra/platform/device.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace lumitra::platform {
class Environment;
}

namespace lumitra::driver {

// The device of each model, by its "Connected TA" code.
// "330" \\.\SQBXMODM, "320" \\.\XQBXMODM, "310" \\.\QBXMODEM,
// "190" \\.\IQBXMODM, "150" \\.\DQBXMODM; nothing for any other code.
std::optional<std::string_view> driverDeviceNameFor(std::string_view modelCode);

// The link agent opens this device whatever the model.
inline constexpr std::string_view kAgentDeviceName = "\\\\.\\SQBXMODM";

// The agent's `EventRoutine` is handed the `DriverEvent` code itself.
using AgentEventRoutine = std::function<void(uint32_t eventCode)>;
// The panel's `EventRoutine` is handed the driver's parameter block; its
// first byte is the `DriverEvent` code.
using PanelEventRoutine = std::function<void(std::span<const uint8_t> parameterBlock)>;

// The event code of a panel parameter block (0, which no event uses, for an
// empty block).
uint32_t eventCodeOf(std::span<const uint8_t> parameterBlock);

// Controls wait this long for the driver's answer.
inline constexpr platform::Milliseconds kDriverControlTimeout{5000};

class DriverDevice {
public:
    // Opens the device ("\\.\SQBXMODM"); nothing when the driver does not
    // serve it.
    static std::unique_ptr<DriverDevice> open(std::string_view deviceName,
                                              platform::DeviceError* error = nullptr);
    static std::unique_ptr<DriverDevice> open(std::string_view deviceName,
                                              const platform::Environment& environment,
                                              platform::DeviceError* error = nullptr);

    // Registers the routine with control 0x00220007 (agent) or 0x00220193
    // (panel); true when the driver accepts it (a nonzero result).
    bool registerAgent(AgentEventRoutine routine);
    bool registerPanel(PanelEventRoutine routine);

    // Sends a control without input: the agent's replies and the panel's
    // shown and hidden notes. True when the driver answered nonzero; the
    // programs do not test it.
    bool send(DriverControl control);

    // The alertable wait: runs event routines in this thread until the wait
    // is stopped, the driver closes the device, or the time passes.
    platform::WaitEnd waitForEvents();
    platform::WaitEnd waitForEvents(platform::Milliseconds timeout);
    // Ends the wait after the running routine returns; any thread.
    void stopWaiting();

private:
    explicit DriverDevice(std::unique_ptr<platform::Device> device);
    bool registerRoutine(DriverControl control, platform::DeviceRoutine routine);
    std::unique_ptr<platform::Device> device_;
};

} // namespace lumitra::driver
