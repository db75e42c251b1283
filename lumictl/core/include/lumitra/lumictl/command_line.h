#pragma once
// lumictl's command line: the commands, their options, and the help that
// documents them and the exit statuses.

#include <string>
#include <vector>

#include "lumitra/lumictl/config_commands.h"

namespace lumitra::lumictl {

extern const char* const kHelp;

// Runs one command line (without the program name).
int runCommandLine(const std::vector<std::string>& arguments, Output output);

} // namespace lumitra::lumictl
