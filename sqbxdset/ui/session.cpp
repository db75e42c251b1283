/*
 * Each read of the session goes through ConfigGet with the shared state and budgets; only
 * readWithDefaults passes the page's switch-type selection.
 */
#include "session.h"

#include "lumitra/devicelink/port_lookup.h"
#include "lumitra/devicelink/terminal_model.h"
#include "lumitra/devicelink/trace.h"

namespace lumitra::sqbxdset {

void Session::readOnFirstFill() {
    // The flag is set before the read, so no later fill creates the trace file or reads again.
    if (anyPageFilled_) return;
    anyPageFilled_ = true;
    devicelink::createTraceFile(kTraceFile);
    ConfigGet(state, std::nullopt, budgets);
}

void Session::readWithDefaults(const devicelink::SwitchTypeSelection* page) {
    ConfigGet(state, SwitchDefaults{page}, budgets);
}

void Session::readAtStartUp() { ConfigGet(state, std::nullopt, budgets); }

void Session::writeAttachedTo() const {
    // With no hardware key there is no instance to address, so nothing is written.
    if (hardwareKey.empty()) return;
    devicelink::SetAttachedTo(devicelink::instanceKey(hardwareKey, 0), state.portIndex);
}

}  // namespace lumitra::sqbxdset
