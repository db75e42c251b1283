#pragma once
// Programs, restarts and the debugger output.

#include <string>
#include <string_view>

namespace lumitra::platform {

class Environment;

// The Windows path of the running program ("Z:\\...\\bin\\fpanel" or, for a
// copy inside the environment, "C:\\SQBXISDN\\FPANEL.EXE").
std::string modulePath();

// Starts the program named by a Windows path, without waiting and without
// arguments unless given. The path may name an executable file
// (case-insensitively), or NAME.EXE inside a directory that holds our built
// programs, which starts the program "name". Returns false when nothing
// runnable is found there or the start fails.
bool startProgram(std::string_view windowsPath, std::string_view arguments = {});

// A request to restart Windows: recorded in the environment (file
// "restart-requests" at its root, one line a request); the host is never
// restarted.
void requestRestart(unsigned flags);

// The debugger output: standard error, only when LUMITRA_DEBUG is set.
void debugOutput(std::string_view text);

} // namespace lumitra::platform
