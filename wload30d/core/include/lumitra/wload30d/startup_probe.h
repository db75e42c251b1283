#pragma once
// The check made when the upgrade dialog is created: is a terminal there?
// "AT\r" on the overlapped channel; any byte back within 1050 ms means yes.
// While the link agent manages a dial-up link for a known model the line is
// busy with it, so the probe is skipped.

#include <chrono>
#include <string_view>

#include "lumitra/devicelink/port_channel.h"
#include "lumitra/wload30d/upgrade_state.h"
#include "lumitra/wload30d/upgrade_ui.h"

namespace lumitra::wload30d {

inline constexpr std::chrono::milliseconds kProbeWait{1050};

// `LinkAgentRunning`: whether the link agent's console of this model is
// there ("xqbxbacp"/"Xqbxbacp" for QBX320D, "qbxbacp"/"Qbxbacp" for
// QBX330DX, "sqbxbacp"/"Sqbxbacp" for any other).
bool LinkAgentRunning(int model);

enum class ProbeResult { Skipped, Answered, Failed };

// Looks the model up (setting the chosen model), then probes unless the
// link agent runs. On failure the user has been told (string 107) and the
// dialog is to end. Sets `dataReceived`.
ProbeResult StartupProbe(devicelink::OwnerWindow dialog, UpgradeState& state, UpgradeUi& ui);

} // namespace lumitra::wload30d
