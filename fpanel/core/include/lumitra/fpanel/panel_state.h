#pragma once
// The panel's lamp state and what the lamp commands do to it.
//
// The commands reach the panel window from its own driver event thread and
// from the link agent; both only send commands, so the state changes on the
// window thread alone. Handling a command changes the state and says which
// outside effects it asks for (the activity timer, the tray animation, a new
// try at the driver); the window carries them out and then refreshes.

#include "lumitra/facts/windows.h"
#include "lumitra/fpanel/lamps.h"

#include <optional>
#include <vector>

namespace lumitra::fpanel {

// Each lamp command is its command id.
enum class LampCommand : int {
    Dcd = facts::panel_command::kDcd,
    Rx = facts::panel_command::kRx,
    Tx = facts::panel_command::kTx,
    Err = facts::panel_command::kErr,
    Dsr = facts::panel_command::kDsr,
    Off = facts::panel_command::kOff,
    Res = facts::panel_command::kRes,
    Sus = facts::panel_command::kSus,
};

// The lamp command a command id stands for.
std::optional<LampCommand> lampCommandOf(int commandId);
const char* toString(LampCommand command);

// The window's stage: before its first paint, hidden by the first paint,
// and shown from the menu at least once. Connection lamps are repainted only
// after the first paint.
enum class WindowStage : int { BeforeFirstPaint = 0, HiddenAfterFirstPaint = 1, ShownFromMenu = 2 };

struct PanelState {
    LedState ledState = 0;
    LampGroup lampGroup = LampGroup::Connection;
    // Set when the last channel went down; while set, RX and TX switch both
    // activity lamps off.
    bool idle = false;
    WindowStage windowStage = WindowStage::BeforeFirstPaint;
};

// What a command asks of the world outside the state.
struct LampEffects {
    bool startActivityTimer = false;
    bool killActivityTimer = false;
    bool startTrayAnimation = false;
    bool stopTrayAnimation = false;
    // The event thread is started again when the driver could not be opened.
    bool retryDriver = false;

    bool operator==(const LampEffects&) const = default;
};

// A lamp command of the window. Every command is followed by a refresh.
LampEffects handleLampCommand(PanelState& state, LampCommand command);
// The activity timer's tick: both activity lamps go dark.
void handleActivityTick(PanelState& state);

// The lamps a refresh repaints: group 0 the connection lamps (nothing before
// the first paint), groups 1 to 3 the activity lamps, group 4 DSR.
// `changed` are the bits the command just changed: a connection that ends
// puts out RX and TX under group 0, and their lamps are repainted too, so
// they do not show lit until the next call.
std::vector<Lamp> lampsToRepaint(const PanelState& state, LedState changed = 0);

} // namespace lumitra::fpanel
