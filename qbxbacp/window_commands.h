#pragma once
// Commands the agent sends to other programs' windows, found by exact title
// each time. A window that is not there drops the command silently.

#include "lumitra/platform/windows.h"

#include <string_view>

namespace qbxbacp {

inline constexpr std::string_view kPanelTitle = "Lumitra 관리자";
inline constexpr std::string_view kNotifierTitle = "LumitraCallWaiting";

// Command ids of the call-waiting notifier.
inline constexpr int kNotifierToggle = 1001;
inline constexpr int kNotifierEnd = 2;

// How long a send waits for a window's program before giving up on it.
inline constexpr lumitra::platform::Milliseconds kSendTimeout{5000};

// SendMessage(FindWindow(title), WM_COMMAND, id, 0): waits until the window
// has handled the command. False when there was no window or it did not
// answer.
bool sendToWindow(std::string_view title, int command);

} // namespace qbxbacp
