#pragma once
// The tools the panel starts: the configuration program from the panel's own
// directory, the firmware upgrade, the driver remover and the installation
// checker always from "c:\sqbxisdn". Each is started without arguments and
// without waiting; whether it started is not reported to the user.

#include <optional>
#include <string>
#include <string_view>

namespace lumitra::fpanel {

inline constexpr std::string_view kToolDirectory = "c:\\sqbxisdn";

// The directory of a module path: everything before its last backslash
// ("C:\SQBXISDN\FPANEL.EXE" gives "C:\SQBXISDN"); the path itself when it has
// none.
std::string directoryOf(std::string_view modulePath);

// The command line a tool button (1039 to 1043) starts, given the panel's
// own directory; nothing for the unused button 1041 and for other ids.
std::optional<std::string> toolCommandFor(int buttonId, std::string_view panelDirectory);
// The configuration program as the tray menu starts it.
std::string configurationCommandFor(std::string_view panelDirectory);

// The directory of the running panel program.
std::string panelDirectory();

// Starts the tool of a button; false when the button has no tool or the
// program could not be started.
bool launchTool(int buttonId);
// Starts the configuration program (tray menu "단말기 설정").
bool launchConfiguration();

} // namespace lumitra::fpanel
