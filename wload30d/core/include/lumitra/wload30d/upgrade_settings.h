#pragma once
// The settings the upgrade dialog keeps under HKEY_CURRENT_USER
// "Software\Lumitra ISDN\Firmware": how a DOS loader window is shown
// ("DosShowWin", kept as found), the password typed last ("password") and
// whether it is filled in at the next start ("savepass").

#include <cstdint>
#include <string>

namespace lumitra::wload30d {

inline constexpr std::size_t kPasswordBuffer = 32;

struct UpgradeSettings {
    uint32_t dosShowWin = 0;  // 0 hide, 1 minimize, 2 show
    std::string password;
    uint32_t savePassword = 0;
};

// Reads the values that are there (the key is created when missing); a
// missing or unreadable value keeps its default.
UpgradeSettings readUpgradeSettings();

// Writes "DosShowWin", then "password" only if that worked, then
// "savepass" only if both did. Whether all three were written.
bool writeUpgradeSettings(const UpgradeSettings& settings);

} // namespace lumitra::wload30d
