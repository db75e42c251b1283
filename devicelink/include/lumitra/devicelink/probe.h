#pragma once
// The start-up presence probe of the configuration program: "AT\r" over the
// overlapped channel, and any byte that comes back within a second means a
// terminal is there, whatever it says.

#include <chrono>
#include <string_view>

#include "lumitra/devicelink/port_channel.h"
#include "lumitra/facts/texts.h"

namespace lumitra::devicelink {

// String 102.
inline constexpr int kPortBusyStringId = 102;
using facts::kPortBusyText;

inline constexpr platform::Milliseconds kProbeWait{1000};

enum class MessageIcon { Exclamation, Stop };

// What the probe needs of the program's main window.
class ProbeUi : public CursorControl {
public:
    virtual void showMessage(int stringId, std::string_view text, MessageIcon icon) = 0;
    virtual void destroyMainWindow() = 0;
};

// `ProbeTerminal`: true when the terminal answered. On failure the user has
// been told (string 102) and the main window destroyed.
bool ProbeTerminal(OwnerWindow mainWindow, ProbeUi& ui);

} // namespace lumitra::devicelink
