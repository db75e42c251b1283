#pragma once
// The control codes sent to the terminal's virtual modem driver
// (DeviceIoControl). Each is built the way Windows builds device control
// codes: device type 0x22, transfer method "neither", any access.

#include <cstdint>

namespace lumitra::driver {

inline constexpr uint32_t kDriverDeviceType = 0x22;
inline constexpr uint32_t kMethodNeither = 3;
inline constexpr uint32_t kAnyAccess = 0;

constexpr uint32_t driverControlCode(uint32_t function) {
    return (kDriverDeviceType << 16) | (kAnyAccess << 14) | (function << 2) | kMethodNeither;
}

enum class DriverControl : uint32_t {
    RegisterAgent = driverControlCode(1),      // input: the agent's routine
    ChannelDropDone = driverControlCode(2),    // event 1 done: down to one channel
    ChannelDropFailed = driverControlCode(3),
    ChannelAddDone = driverControlCode(4),     // event 2 done: up to two channels
    ChannelAddFailed = driverControlCode(5),
    RegisterPanel = driverControlCode(100),    // input: the panel's routine
    PanelShown = driverControlCode(104),
    PanelHidden = driverControlCode(105),
};

static_assert(static_cast<uint32_t>(DriverControl::RegisterAgent) == 0x00220007);
static_assert(static_cast<uint32_t>(DriverControl::ChannelAddFailed) == 0x00220017);
static_assert(static_cast<uint32_t>(DriverControl::RegisterPanel) == 0x00220193);
static_assert(static_cast<uint32_t>(DriverControl::PanelHidden) == 0x002201A7);

// "RegisterAgent", "ChannelDropDone" ...
const char* toString(DriverControl control);

} // namespace lumitra::driver
