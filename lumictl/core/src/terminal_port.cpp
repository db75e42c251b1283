/*
 * Finds the installed terminal. lookUpModel reads the model under a fresh TerminalPort's hardware
 * key and fills in its code and name from the model table. lookUpTerminal builds on it to add the
 * COM port of instance 0 and what that port is attached to; each gives nothing when a lookup
 * fails.
 */
#include "lumitra/lumictl/terminal_port.h"

#include "lumitra/devicelink/port_lookup.h"

namespace lumitra::lumictl {

std::optional<TerminalPort> lookUpModel() {
    TerminalPort port;
    port.model = devicelink::ModelLookup(port.hardwareKey);
    const devicelink::TerminalModelInfo* info = devicelink::findModelInfo(port.model);
    if (!info)
        return std::nullopt;
    port.modelCode = info->code;
    port.modelName = info->name;
    return port;
}

std::optional<TerminalPort> lookUpTerminal() {
    auto port = lookUpModel();
    if (!port)
        return std::nullopt;
    auto id = devicelink::GetComId(devicelink::instanceKey(port->hardwareKey, 0), true, devicelink::Tracing::Off);
    if (!id)
        return std::nullopt;
    port->portName = id->portName;
    port->attachedTo = id->attachedTo;
    // -1 stands for an attachment whose port index cannot be found.
    port->portIndex = devicelink::portIndexOf(id->attachedTo).value_or(-1);
    return port;
}

int lookupNumberOf(const TerminalPort& port) { return devicelink::lookupNumber(port.model); }

} // namespace lumitra::lumictl
