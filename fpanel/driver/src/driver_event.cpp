/*
 * Maps raw driver codes to events and names the events for traces.
 */
#include "lumitra/driver/driver_event.h"

namespace lumitra::driver {

std::optional<DriverEvent> driverEventOf(uint32_t code) {
    // Accepted codes are 1 to 5, 7 to 14 and 101. Any code in 6, 15 to 100 or above 101 gives
    // nothing, so the cast never forms a value outside the enum.
    if ((code >= 1 && code <= 5) || (code >= 7 && code <= 14) || code == 101)
        return static_cast<DriverEvent>(code);
    return std::nullopt;
}

const char* toString(DriverEvent event) {
    switch (event) {
    case DriverEvent::ChannelDrop: return "ChannelDrop";
    case DriverEvent::ChannelAdd: return "ChannelAdd";
    case DriverEvent::StopAgent: return "StopAgent";
    case DriverEvent::CallWaitingOn: return "CallWaitingOn";
    case DriverEvent::CallWaitingOff: return "CallWaitingOff";
    case DriverEvent::Rx: return "RX";
    case DriverEvent::Tx: return "TX";
    case DriverEvent::Err: return "ERR";
    case DriverEvent::Dcd: return "DCD";
    case DriverEvent::Dsr: return "DSR";
    case DriverEvent::Off: return "OFF";
    case DriverEvent::Res: return "RES";
    case DriverEvent::Sus: return "SUS";
    case DriverEvent::StopPanel: return "StopPanel";
    }
    // Reached only for a value cast from a code that driverEventOf would reject.
    return "unknown";
}

} // namespace lumitra::driver
