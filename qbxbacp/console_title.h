#pragma once
// The agent's console window. Its title tells the panel and the firmware
// program that a dial-up link is being managed; the title of each model is
// the suite's fact (lumitra/facts/link_agent.h), which the agent names its
// console by.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lumitra::platform {
class PublishedWindow;
}

namespace lumitra::qbxbacp {

std::string consoleTitleFor(std::optional<std::string_view> connectedTa);

// "Connected TA" from the suite's settings key of HKEY_CURRENT_USER, read into
// a 4-byte buffer as the other programs read it; nothing when missing or
// longer.
std::optional<std::string> connectedTa();

// Publishes the console under its title while the returned object lives.
// Closing the console (as a person closing the console window would) runs
// `onClose`.
std::unique_ptr<platform::PublishedWindow> publishConsole(std::string title, std::function<void()> onClose);

} // namespace lumitra::qbxbacp
