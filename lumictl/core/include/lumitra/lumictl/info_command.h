#pragma once
// `lumictl info`: what the registry and the terminal itself say about the
// attached terminal, and the firmware image an upgrade would load.

#include "lumitra/lumictl/config_commands.h"

namespace lumitra::lumictl {

int info(bool json, Output output);

} // namespace lumitra::lumictl
