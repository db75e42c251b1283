#pragma once
// The `ConnectedDialog`: the dial-up status window of the terminal's
// connection, whose buttons add or drop the second B channel and whose
// control 1022 shows the number of channels in use.

#include "lumitra/platform/windows.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lumitra::qbxbacp {

// Controls of the status window.
inline constexpr int kAddChannelButton = 1019;
inline constexpr int kDropChannelButton = 1020;
inline constexpr int kChannelCountControl = 1022;

// The terminal's connection is the first whose device name starts with this.
inline constexpr std::string_view kTerminalDeviceName = "Lumitra QBX330DX ISDN Modem";

// The caption of the box that shows an enumeration error, and the text when
// the error has no text of its own.
inline constexpr std::string_view kEnumerationErrorCaption = "RASTEST";
inline constexpr std::string_view kUndefinedErrorText = "Undefined RAS Dial Error.";

// The status window as the channel switch uses it.
class ConnectedDialog {
public:
    virtual ~ConnectedDialog() = default;
    // Control 1022: "1" is one channel, "2" two; nothing for anything else
    // or when it cannot be read.
    virtual std::optional<int> channelCount() = 0;
    // Sends a button's command and waits until the window has handled it.
    virtual void press(int command) = 0;
};

// "1" -> 1, "2" -> 2, anything else nothing.
std::optional<int> channelCountOf(std::string_view text);

// The name of the terminal's connection in the list of active dial-up
// connections. An error of the list itself is shown through `showError`
// (caption, text) unless it comes from asking a second time.
using ErrorDisplay = std::function<void(const std::string& caption, const std::string& text)>;
std::optional<std::string> terminalConnectionEntry(const ErrorDisplay& showError);

// The status window of the terminal's connection: titled entry name followed
// by "에 연결됨", or else "Connected to " followed by it. Nothing when there
// is no such connection or window.
std::unique_ptr<ConnectedDialog> findConnectedDialog(const ErrorDisplay& showError);

} // namespace lumitra::qbxbacp
