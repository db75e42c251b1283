#pragma once
// Control ids of the notifier's dialogs. Other programs address the window's
// commands by the numbers of the suite's facts (lumitra/facts/windows.h).

#include "lumitra/facts/windows.h"

namespace lumitra::sqbxview {

// Dialog 102, titled facts::kNotifierTitle.
inline constexpr int kNoticeTextId = 1000;
inline constexpr int kToggleCommand = facts::notifier_command::kToggle; // the hidden default button "OK"
inline constexpr int kEndCommand = facts::notifier_command::kEnd;       // the hidden button "Cancel"

// Dialog 100, the About box.
inline constexpr int kAboutOkId = 1;

} // namespace lumitra::sqbxview
