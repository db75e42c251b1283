/*
 * Looks a window up by exact title on each call and sends it one command, writing to debug output
 * only when a found window's send fails; a missing window just returns false.
 */
#include "window_commands.h"

#include "lumitra/platform/process.h"

#include <string>

namespace lumitra::qbxbacp {

bool sendToWindow(std::string_view title, int command) {
    std::optional<platform::WindowRef> window = platform::findWindow(title);
    if (!window)
        return false;
    platform::WindowError error = platform::sendCommand(*window, command, kSendTimeout);
    if (error != platform::WindowError::None)
        platform::debugOutput("qbxbacp: command " + std::to_string(command) + " to \"" + std::string(title) +
                              "\": " + platform::toString(error) + "\n");
    return error == platform::WindowError::None;
}

} // namespace lumitra::qbxbacp
