#pragma once
// What the dialog's buttons start: the upgrade behind 실행 with its
// password, confirmation and checks (`RunUpgrade`), the restart behind
// 재실행 (`RerunUpgrade`), and the close of a finished DOS loader's window
// (`CloseLoaderWindow`).

#include <string>
#include <string_view>

#include "lumitra/wload30d/upgrade_state.h"
#include "lumitra/wload30d/upgrade_ui.h"

namespace lumitra::wload30d {

// The upgrade password, compared ignoring case.
inline constexpr std::string_view kUpgradePassword = "quillfen";
// The password field holds at most this many characters.
inline constexpr std::size_t kPasswordLimit = 19;

bool passwordMatches(std::string_view typed);

void RunUpgrade(UpgradeState& state, UpgradeUi& ui, std::string_view passwordField);
void RerunUpgrade(UpgradeState& state, UpgradeUi& ui);

// The title of the finished loader window this terminal's upgrade leaves.
std::string_view loaderWindowTitle(const UpgradeState& state);
// Closes that window when it exists; whether one was closed.
bool CloseLoaderWindow(const UpgradeState& state);

} // namespace lumitra::wload30d
