// lumictl: the Lumitra ISDN terminal from the command line, for scripts and
// remote shells. Everything it does lives in lumictl_core.

#include <iostream>
#include <string>
#include <vector>

#include "lumitra/lumictl/command_line.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return lumitra::lumictl::runCommandLine(arguments, {std::cout, std::cerr});
}
