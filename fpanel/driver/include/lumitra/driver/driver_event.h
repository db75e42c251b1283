#pragma once
// The events the terminal's virtual modem driver delivers to the panel and to
// the link agent, and the lamp command each line event stands for.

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

// Command ids of the panel window's hidden lamp buttons. The panel's own
// event routine and the link agent send the same command for a line event.
namespace lamp_command {
inline constexpr int kRx = 1014;
inline constexpr int kTx = 1015;
inline constexpr int kErr = 1016;
inline constexpr int kDcd = 1;      // the panel dialog's OK command
inline constexpr int kDsr = 1017;
inline constexpr int kOff = 1018;
inline constexpr int kRes = 1023;
inline constexpr int kSus = 1024;
} // namespace lamp_command

// The lamp command of a line event (7 to 14); nothing for other events.
std::optional<int> lampCommandFor(DriverEvent event);

} // namespace lumitra::driver
