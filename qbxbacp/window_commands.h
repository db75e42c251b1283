#pragma once
// Commands the agent sends to other programs' windows, found by exact title
// each time. A window that is not there drops the command silently. The
// titles and command ids are the suite's facts (lumitra/facts/windows.h).

#include "lumitra/platform/windows.h"

#include <string_view>

namespace lumitra::qbxbacp {

// How long a send waits for a window's program before giving up on it.
inline constexpr platform::Milliseconds kSendTimeout{5000};

// SendMessage(FindWindow(title), WM_COMMAND, id, 0): waits until the window
// has handled the command. False when there was no window or it did not
// answer.
bool sendToWindow(std::string_view title, int command);

} // namespace lumitra::qbxbacp
