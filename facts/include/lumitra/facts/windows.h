#pragma once
// Window titles and command ids by which the programs find and drive each
// other. Titles match byte for byte; commands are sent as a click of the
// control with that id.

#include <cstdint>
#include <optional>
#include <string_view>

namespace lumitra::facts {

// The front-panel manager's panel, also its single-instance key.
inline constexpr std::string_view kPanelTitle = "Lumitra 관리자";
// The call-waiting notifier.
inline constexpr std::string_view kNotifierTitle = "LumitraCallWaiting";
// The configuration program's property sheet, also its single-instance key.
inline constexpr std::string_view kConfigurationTitle = "교환기 및 부가 서비스 설정";
// The firmware upgrade program's dialog, also its single-instance key.
inline constexpr std::string_view kUpgradeTitle = "Lumitra Firmware Upgrade";

// The installer's logo window, directory dialog and progress dialog share
// this caption; its message boxes carry the program's name.
inline constexpr std::string_view kSetupTitle = "Lumitra ISDN 보조프로그램 설치";
inline constexpr std::string_view kSetupMessageTitle = "SETUP";
// The installation checker's dialog.
inline constexpr std::string_view kCheckerTitle = "Lumitra ISDN 설치 확인";
// The driver remover's dialog, and the caption of its message boxes.
inline constexpr std::string_view kRemoverTitle = "Lumitra ISDN 드라이버 제거";
inline constexpr std::string_view kRemoverMessageCaption = "drvpurge";

// The window of a DOS firmware loader that has finished.
inline constexpr std::string_view kLoad3x0dFinishedTitle = "완료 - LOAD3X0D";
inline constexpr std::string_view kRompushFinishedTitle = "완료 - ROMPUSH";

// Lamp commands the link agent sends to the panel.
namespace panel_command {
inline constexpr int kDcd = 1;
inline constexpr int kRx = 1014;
inline constexpr int kTx = 1015;
inline constexpr int kErr = 1016;
inline constexpr int kDsr = 1017;
inline constexpr int kOff = 1018;
inline constexpr int kRes = 1023;
inline constexpr int kSus = 1024;

// The lamp command each of the driver's line events (codes 7 to 14) stands
// for: the panel's own event routine and the link agent send the same one.
// Nothing for any other event code.
constexpr std::optional<int> forLineEvent(uint32_t eventCode) {
    switch (eventCode) {
    case 7: return kRx;
    case 8: return kTx;
    case 9: return kErr;
    case 10: return kDcd;
    case 11: return kDsr;
    case 12: return kOff;
    case 13: return kRes;
    case 14: return kSus;
    default: return std::nullopt;
    }
}
} // namespace panel_command

// Commands of the call-waiting notifier.
namespace notifier_command {
inline constexpr int kToggle = 1001;
inline constexpr int kEnd = 2;
} // namespace notifier_command

// Buttons of a message box, as a script answers it.
namespace message_box_button {
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;
} // namespace message_box_button

// A message box publishes its text under this control id.
inline constexpr int kMessageBoxTextControl = 65535;

} // namespace lumitra::facts
