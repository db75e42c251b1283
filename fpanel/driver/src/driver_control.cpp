/*
 * Gives each driver control code its name for traces.
 */
#include "lumitra/driver/driver_control.h"

namespace lumitra::driver {

const char* toString(DriverControl control) {
    switch (control) {
    case DriverControl::RegisterAgent: return "RegisterAgent";
    case DriverControl::ChannelDropDone: return "ChannelDropDone";
    case DriverControl::ChannelDropFailed: return "ChannelDropFailed";
    case DriverControl::ChannelAddDone: return "ChannelAddDone";
    case DriverControl::ChannelAddFailed: return "ChannelAddFailed";
    case DriverControl::RegisterPanel: return "RegisterPanel";
    case DriverControl::PanelShown: return "PanelShown";
    case DriverControl::PanelHidden: return "PanelHidden";
    }
    // Reached only for a value cast from a number that no enumerator holds.
    return "unknown";
}

} // namespace lumitra::driver
