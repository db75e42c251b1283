#pragma once
// Finding out which terminal is attached, before anything is sent to it:
// the model from the registry and from the driver files present, the
// version of its firmware, and the image to load (`DetectModel`); and, just
// before a download, the terminal's own word on its model (`ConfirmModel`).

#include <string>

#include "lumitra/wload30d/upgrade_state.h"
#include "lumitra/wload30d/upgrade_ui.h"

namespace lumitra::wload30d {

inline constexpr std::size_t kSystemDirectoryBuffer = 64;

// `DetectModel`: run once when the dialog is shown.
void DetectModel(UpgradeState& state, UpgradeUi& ui);

// Asks the terminal's firmware version and logs it (string 149), setting
// `oldRom`. The line is logged with the previous text when the terminal
// does not answer.
void LogInstalledVersion(UpgradeState& state, UpgradeUi& ui);

// `ConfirmModel`: true when the terminal runs an old firmware (it is not
// asked) or names the chosen model; otherwise logs string 133.
bool ConfirmModel(UpgradeState& state, UpgradeUi& ui);

} // namespace lumitra::wload30d
