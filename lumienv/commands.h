#pragma once
// The subcommands of lumienv. Each takes its words after the subcommand name
// and returns the process exit status.

#include <string>
#include <vector>

namespace lumitra::lumienv {

using Arguments = std::vector<std::string>;

// Exit statuses, the same for every subcommand.
enum Exit : int {
    kOk = 0,
    kFailed = 1,        // the operation was tried and failed
    kUsage = 2,         // bad arguments
    kNoKey = 3,         // registry key or value missing
    kNoWindow = 4,      // no window with that title
    kNoControl = 5,     // the window has no such control, or it refused the value
    kTimedOut = 6,      // the window's program did not answer in time
};

int usageError(const std::string& message);

int commandInit(const Arguments& args);
int commandRegistry(const Arguments& args);
int commandCom(const Arguments& args);
int commandInstallTerminal(const Arguments& args);
int commandWindowsVersion(const Arguments& args);
int commandInstallDriver(const Arguments& args);
int commandInstallDialup(const Arguments& args);
// Writes "Windows 98" as the Windows version unless one is there.
bool writeDefaultWindowsVersion();
int commandWindows(const Arguments& args);
int commandSend(const Arguments& args);
int commandText(const Arguments& args);
int commandSet(const Arguments& args);
int commandControls(const Arguments& args);
int commandState(const Arguments& args);
int commandClose(const Arguments& args);
int commandActivate(const Arguments& args);
int commandWait(const Arguments& args);

} // namespace lumitra::lumienv
