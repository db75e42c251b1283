/*
 * Decides at startup whether a terminal answers on its port. It finds the installed model and
 * skips the probe when that model's link agent window is already open. Otherwise it opens a port
 * channel, sends the probe command and waits a bounded time for any byte. The result goes into the
 * shared UpgradeState. Both failure paths show the same port-busy message, the first with an
 * exclamation icon and the second with a stop icon.
 */
#include "lumitra/wload30d/startup_probe.h"

#include <thread>

#include "lumitra/devicelink/commands.h"
#include "lumitra/devicelink/port_lookup.h"
#include "lumitra/devicelink/terminal_model.h"
#include "lumitra/facts/link_agent.h"
#include "lumitra/platform/time.h"
#include "lumitra/platform/windows.h"
#include "lumitra/wload30d/string_table.h"

namespace lumitra::wload30d {

namespace {

// Only an ASCII lowercase first letter is raised; an empty title comes back empty.
std::string capitalised(std::string_view title) {
    std::string text(title);
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string_view agentTitle(int model) {
    if (model == kModelQbx320d)
        return facts::kAgentTitleQbx320d;
    if (model == kModelQbx330dx)
        return facts::kAgentTitleQbx330dx;
    return facts::kAgentTitleOther;
}

} // namespace

bool LinkAgentRunning(int model) {
    std::string_view title = agentTitle(model);
    // The title is tried as given and with its first letter capitalised, so a window with either
    // spelling counts as running.
    return platform::findWindow(title).has_value() || platform::findWindow(capitalised(title)).has_value();
}

ProbeResult StartupProbe(devicelink::OwnerWindow dialog, UpgradeState& state, UpgradeUi& ui) {
    std::string hardwareKey;
    int model = devicelink::lookupNumber(devicelink::ModelLookup(hardwareKey));
    state.hardwareKey = hardwareKey;
    // A number with no upgrade table row becomes kNoModel, which also skips the agent check below.
    state.selectedModel = findUpgradeModel(model) ? model : kNoModel;
    if (state.selectedModel != kNoModel && LinkAgentRunning(state.selectedModel))
        return ProbeResult::Skipped;

    ui.showWaitCursor();
    // Restores the arrow cursor on every return after this point, both failures included.
    ArrowCursorOnExit arrow(ui);
    bool answered = false;
    {
        auto channel = devicelink::PortChannel::Create(dialog);
        if (!channel || !channel->Open()) {
            ui.showMessage({}, loadString(text::kPortBusyOrNoTerminal), MessageIcon::Exclamation, true);
            return ProbeResult::Failed;
        }
        devicelink::WriteComm(dialog, devicelink::kCommandProbe);
        // Any byte within the probe's time; a quick terminal does not keep
        // the dialog waiting the whole time.
        answered = channel->awaitData(platform::deadlineAfter(kProbeWait));
        // The inner scope closes the channel before any message box is shown.
        channel->Close();
    }
    state.dataReceived = answered;
    if (!answered) {
        ui.showMessage({}, loadString(text::kPortBusyOrNoTerminal), MessageIcon::Stop, true);
        return ProbeResult::Failed;
    }
    return ProbeResult::Answered;
}

} // namespace lumitra::wload30d
