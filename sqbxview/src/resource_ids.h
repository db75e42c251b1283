#pragma once
// Control ids of the notifier's dialogs. Other programs address the window's
// commands by these numbers.

namespace sqbxview {

// Dialog 102, "LumitraCallWaiting".
inline constexpr int kNoticeTextId = 1000;
inline constexpr int kToggleCommand = 1001; // the hidden default button "OK"
inline constexpr int kEndCommand = 2;       // the hidden button "Cancel"

// Dialog 100, the About box.
inline constexpr int kAboutOkId = 1;

} // namespace sqbxview
