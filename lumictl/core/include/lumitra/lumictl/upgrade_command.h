#pragma once
// `lumictl upgrade`: the firmware upgrade of the upgrade program, from the
// command line. The same checks (password, confirmation, image, the
// terminal's model), the same loader entry and blocks and repeats; its log
// lines go to standard output, a progress bar (or, off a terminal, plain
// progress lines) to standard error.
//
// Ctrl-C during the transfer ends it the way a refused block does: the
// terminal stays in its loader, the failure report says so, and
// `lumictl upgrade --resume` (the upgrade program's 재실행) sends the image
// again from its first block.

#include <filesystem>
#include <optional>
#include <string>

#include "lumitra/lumictl/config_commands.h"

namespace lumitra::lumictl {

struct UpgradeOptions {
    // An image file to load instead of the one in C:\SQBXISDN.
    std::optional<std::filesystem::path> image;
    std::optional<std::string> password;  // asked on the terminal when not given
    bool yes = false;                     // no confirmation asked
    bool resume = false;                  // 재실행: no check, no loader entry
    bool fourMegabytes = false;           // --resume on a terminal with 4M memory
};

int upgrade(const UpgradeOptions& options, Output output);

} // namespace lumitra::lumictl
