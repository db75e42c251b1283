#pragma once
// The events the terminal's virtual modem driver delivers to the panel and to
// the link agent. The lamp command a line event stands for is the panel's
// (lumitra/facts/windows.h).

#include <cstdint>
#include <optional>

namespace lumitra::driver {

enum class DriverEvent : uint32_t {
    ChannelDrop = 1,      // the agent takes the connection down to one B channel
    ChannelAdd = 2,       // the agent brings the second B channel back
    StopAgent = 3,
    CallWaitingOn = 4,    // 4 and 5 both toggle the call-waiting notifier
    CallWaitingOff = 5,
    Rx = 7,
    Tx = 8,
    Err = 9,
    Dcd = 10,
    Dsr = 11,
    Off = 12,
    Res = 13,             // the second channel is back
    Sus = 14,             // the second channel is suspended
    StopPanel = 101,
};

// The event a code stands for; nothing for codes the driver does not define
// (6, 15 to 100, above 101), which every receiver ignores.
std::optional<DriverEvent> driverEventOf(uint32_t code);

// "RX", "DCD", "ChannelDrop" ...
const char* toString(DriverEvent event);

} // namespace lumitra::driver
