#pragma once
// Where the terminal is: its model from "Connected TA" and its COM port from
// the model's hardware key, as the terminal's installation left them.
//
// This is the only place where lumictl asks the device link's port lookup
// anything; every command takes what it needs from `TerminalPort`.

#include <optional>
#include <string>

#include "lumitra/devicelink/terminal_model.h"

namespace lumitra::lumictl {

struct TerminalPort {
    devicelink::TerminalModel model = devicelink::TerminalModel::Unknown;
    std::string modelCode;    // "320"
    std::string modelName;    // "QBX320D"
    std::string hardwareKey;  // "Enum\KORVANIS\SQBX320D\000"
    std::string portName;     // "PORTNAME" of instance 0: the name opened
    std::string attachedTo;   // "AttachedTo" of instance 0: the port chosen
    int portIndex = -1;       // 0 ... 3 for COM1 ... COM4, -1 when unknown
};

// The model alone (no port values needed); nothing when "Connected TA"
// names no known model.
std::optional<TerminalPort> lookUpModel();

// The model and the port values of instance 0; nothing when either is
// missing. The port itself is not opened.
std::optional<TerminalPort> lookUpTerminal();

// The model number the device link's lookup gives (1 ... 5, 0 unknown).
int lookupNumberOf(const TerminalPort& port);

} // namespace lumitra::lumictl
