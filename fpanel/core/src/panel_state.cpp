#include "lumitra/fpanel/panel_state.h"

namespace lumitra::fpanel {

namespace {

void set(PanelState& state, LedState bits) { state.ledState = static_cast<LedState>(state.ledState | bits); }
void clear(PanelState& state, LedState bits) { state.ledState = static_cast<LedState>(state.ledState & ~bits); }
bool isSet(const PanelState& state, LedState bit) { return (state.ledState & bit) != 0; }

// RX and TX light one activity lamp and put out the other; after the last
// channel went down both stay dark.
void activity(PanelState& state, LedState lit, LedState dark) {
    if (state.idle) {
        clear(state, led::kRx | led::kTx);
        return;
    }
    clear(state, dark);
    set(state, lit);
}

// A channel comes up (DCD for the first B channel, RES for the second).
// While the other channel is up, only this channel's lamp changes.
LampEffects channelUp(PanelState& state, LedState channel, LedState otherChannel, bool retryDriver) {
    if (isSet(state, otherChannel)) {
        set(state, channel);
        return {};
    }
    state.idle = false;
    set(state, led::kDcd | channel);
    return {.startActivityTimer = true, .startTrayAnimation = true, .retryDriver = retryDriver};
}

// A channel goes down (OFF for the first, SUS for the second). While the
// other channel is up, only this channel's lamp goes out; otherwise the
// connection ends: ERR, DSR and the other channel's lamp keep their state.
LampEffects channelDown(PanelState& state, LedState channel, LedState otherChannel) {
    if (isSet(state, otherChannel)) {
        clear(state, channel);
        return {};
    }
    clear(state, led::kDcd | led::kRx | led::kTx | channel);
    state.idle = true;
    return {.killActivityTimer = true, .stopTrayAnimation = true};
}

} // namespace

std::optional<LampCommand> lampCommandOf(int commandId) {
    switch (commandId) {
    case facts::panel_command::kDcd: return LampCommand::Dcd;
    case facts::panel_command::kRx: return LampCommand::Rx;
    case facts::panel_command::kTx: return LampCommand::Tx;
    case facts::panel_command::kErr: return LampCommand::Err;
    case facts::panel_command::kDsr: return LampCommand::Dsr;
    case facts::panel_command::kOff: return LampCommand::Off;
    case facts::panel_command::kRes: return LampCommand::Res;
    case facts::panel_command::kSus: return LampCommand::Sus;
    default: return std::nullopt;
    }
}

const char* toString(LampCommand command) {
    switch (command) {
    case LampCommand::Dcd: return "DCD";
    case LampCommand::Rx: return "RX";
    case LampCommand::Tx: return "TX";
    case LampCommand::Err: return "ERR";
    case LampCommand::Dsr: return "DSR";
    case LampCommand::Off: return "OFF";
    case LampCommand::Res: return "RES";
    case LampCommand::Sus: return "SUS";
    }
    return "?";
}

LampEffects handleLampCommand(PanelState& state, LampCommand command) {
    switch (command) {
    case LampCommand::Rx:
        state.lampGroup = LampGroup::Rx;
        activity(state, led::kRx, led::kTx);
        return {};
    case LampCommand::Tx:
        state.lampGroup = LampGroup::Tx;
        activity(state, led::kTx, led::kRx);
        return {};
    case LampCommand::Err:
        state.lampGroup = LampGroup::Err;
        state.ledState ^= led::kErr;
        return {};
    case LampCommand::Dsr:
        state.lampGroup = LampGroup::Dsr;
        set(state, led::kDsr);
        return {};
    case LampCommand::Dcd:
        state.lampGroup = LampGroup::Connection;
        return channelUp(state, led::kB1, led::kB2, true);
    case LampCommand::Res:
        state.lampGroup = LampGroup::Connection;
        return channelUp(state, led::kB2, led::kB1, false);
    case LampCommand::Off:
        state.lampGroup = LampGroup::Connection;
        return channelDown(state, led::kB1, led::kB2);
    case LampCommand::Sus:
        state.lampGroup = LampGroup::Connection;
        return channelDown(state, led::kB2, led::kB1);
    }
    return {};
}

void handleActivityTick(PanelState& state) {
    state.lampGroup = LampGroup::Tx;
    clear(state, led::kRx | led::kTx);
}

std::vector<Lamp> lampsToRepaint(const PanelState& state, LedState changed) {
    std::vector<Lamp> lamps;
    for (const LampInfo& info : kLamps) {
        switch (state.lampGroup) {
        case LampGroup::Connection:
            if (info.connection && state.windowStage != WindowStage::BeforeFirstPaint)
                lamps.push_back(info.lamp);
            else if (info.activity && (changed & info.bit))
                lamps.push_back(info.lamp);
            break;
        case LampGroup::Rx:
        case LampGroup::Tx:
        case LampGroup::Err:
            if (info.activity)
                lamps.push_back(info.lamp);
            break;
        case LampGroup::Dsr:
            if (info.lamp == Lamp::Dsr)
                lamps.push_back(info.lamp);
            break;
        }
    }
    return lamps;
}

} // namespace lumitra::fpanel
