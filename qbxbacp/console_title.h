#pragma once
// The agent's console window. Its title tells the panel and the firmware
// program that a dial-up link is being managed; they look for "qbxbacp" when
// the attached terminal is a QBX330DX ("Connected TA" "330"), "xqbxbacp" for
// a QBX320D ("320") and "sqbxbacp" for any other model or none, so the agent
// names its console by the same rule.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lumitra::platform {
class PublishedWindow;
}

namespace qbxbacp {

std::string consoleTitleFor(std::optional<std::string_view> connectedTa);

// "Connected TA" from HKEY_CURRENT_USER "Software\Lumitra ISDN", read into
// a 4-byte buffer as the other programs read it; nothing when missing or
// longer.
std::optional<std::string> connectedTa();

// Publishes the console under its title while the returned object lives.
// Closing the console (as a person closing the console window would) runs
// `onClose`.
std::unique_ptr<lumitra::platform::PublishedWindow> publishConsole(std::string title,
                                                                   std::function<void()> onClose);

} // namespace qbxbacp
