#pragma once
// Registry keys and values that more than one program reads or writes.

#include <string_view>

namespace lumitra::facts {

// HKEY_CURRENT_USER: the suite's settings.
inline constexpr std::string_view kSettingsKey = "Software\\Lumitra ISDN";
// The model code of the attached terminal ("330", "320", "310", "190", "150").
inline constexpr std::string_view kConnectedTaValue = "Connected TA";
inline constexpr std::string_view kSwitchTypeValue = "Switch Type";
inline constexpr std::string_view kPanelViewValue = "FPANEL View";
inline constexpr std::string_view kPanelSectionsValue = "FPANELPANEL Show";
inline constexpr std::string_view kProtocolValue = "PROTOCOL";

// HKEY_CURRENT_USER: the firmware upgrade program's settings.
inline constexpr std::string_view kFirmwareSettingsKey = "Software\\Lumitra ISDN\\Firmware";
inline constexpr std::string_view kDosShowWinValue = "DosShowWin";
inline constexpr std::string_view kPasswordValue = "password";
inline constexpr std::string_view kSavePasswordValue = "savepass";
// The FTP server of the firmware update, an "ftp://" URL replacing the
// built-in one (the environment variable LUMITRA_FTP_URL wins over it).
inline constexpr std::string_view kFtpUrlValue = "FtpUrl";

// HKEY_LOCAL_MACHINE: each instance of the terminal's hardware key.
inline constexpr std::string_view kPortNameValue = "PORTNAME";
inline constexpr std::string_view kAttachedToValue = "AttachedTo";

// HKEY_LOCAL_MACHINE: the Windows version a set-up leaves behind.
inline constexpr std::string_view kWindowsVersionKey = "Software\\Microsoft\\Windows\\Currentversion";
inline constexpr std::string_view kWindowsVersionValue = "Version";

} // namespace lumitra::facts
