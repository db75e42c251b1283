#pragma once
// `lumictl events`: follows the terminal's line events from its virtual
// modem driver, registered as the panel registers, and prints a line for
// each event with the panel's lamps as they stand after it ("DCD B1 RX"),
// the way the panel's replica would show them. The panel's activity timer
// runs too: ten seconds after the last call-up the activity lamps go dark.
//
// Lines: "HH:MM:SS.mmm EVENT LAMPS", e.g. "14:02:11.532 DCD DCD B1".

#include <optional>

#include "lumitra/lumictl/config_commands.h"

namespace lumitra::lumictl {

// Ends after `count` events when given, on Ctrl-C or SIGTERM, when the
// driver asks the panel to stop (event 101), or when the driver goes away.
int events(std::optional<int> count, Output output);

} // namespace lumitra::lumictl
