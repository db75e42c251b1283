#pragma once
// `lumictl check`: the installation checker's report as text, one finding a
// line, and whether the PC is ready for the terminal.
//
// The models checked are those whose port driver is installed (the ones the
// checker's dialog ticks when it opens) and those named with --model. The
// PC is ready when the report finds the dial-up adapter and TCP/IP, no
// missing file, and for every model checked its driver installed, both
// modem entries, a complete manual installation if there is one, and
// exactly one INF copy; and at least one model is checked.

#include <string>
#include <vector>

#include "lumitra/lumictl/config_commands.h"

namespace lumitra::lumictl {

// Whether a report's lines tell a PC ready for the terminal.
bool reportSaysReady(const std::vector<std::string>& lines);

// Model names as the footprint names them ("QBX320D"), case ignored.
int check(const std::vector<std::string>& models, Output output);

} // namespace lumitra::lumictl
