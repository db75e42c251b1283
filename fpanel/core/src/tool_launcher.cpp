/*
 * Builds the command lines of the panel's tool buttons and starts them. The configuration tool is
 * taken from the folder of the panel's own module, and the other tools from kToolDirectory.
 */
#include "lumitra/fpanel/tool_launcher.h"

#include "lumitra/fpanel/panel_ids.h"
#include "lumitra/platform/process.h"

namespace lumitra::fpanel {

std::string directoryOf(std::string_view modulePath) {
    // Only a backslash counts as a separator. For example, "C:\x\panel.exe" gives "C:\x", and a
    // path without a backslash is returned whole.
    const auto cut = modulePath.rfind('\\');
    return std::string(cut == std::string_view::npos ? modulePath : modulePath.substr(0, cut));
}

std::optional<std::string> toolCommandFor(int buttonId, std::string_view panelDirectory) {
    const std::string tools(kToolDirectory);
    switch (buttonId) {
    case command::kToolConfiguration: return std::string(panelDirectory) + "\\Sqbxdset.EXE";
    case command::kToolFirmwareUpgrade: return tools + "\\wload30d.EXE";
    case command::kToolDriverRemover: return tools + "\\drvpurge.EXE";
    case command::kToolInstallationCheck: return tools + "\\qbxcheck.EXE";
    // Any other button, kToolUnused included, has no command, so launchTool returns false without
    // starting anything.
    default: return std::nullopt;
    }
}

std::string configurationCommandFor(std::string_view panelDirectory) {
    return std::string(panelDirectory) + "\\sqbxdset.EXE";
}

std::string panelDirectory() { return directoryOf(platform::modulePath()); }

bool launchTool(int buttonId) {
    auto command = toolCommandFor(buttonId, panelDirectory());
    return command && platform::startProgram(*command);
}

bool launchConfiguration() { return platform::startProgram(configurationCommandFor(panelDirectory())); }

} // namespace lumitra::fpanel
