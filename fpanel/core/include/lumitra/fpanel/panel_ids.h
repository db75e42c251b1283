#pragma once
// The numbers the panel is addressed by: command ids of its window, control
// ids of its dialog, and the ids of its texts. Scripts may send any of these
// commands. The panel's title and its lamp commands, which the link agent
// sends too, are the suite's facts (lumitra/facts/windows.h): the lamp
// commands are the hidden lamp buttons of the dialog, DCD its OK command.

#include <string_view>

namespace lumitra::fpanel {

namespace command {
// The X button: the dialog's cancel command.
inline constexpr int kEndPanel = 2;

// Section close buttons and protocol buttons.
inline constexpr int kLcdClose = 1037;
inline constexpr int kProtocolSectionOff = 1045;
inline constexpr int kText1SectionOff = 1046;
inline constexpr int kText2SectionOff = 1047;
inline constexpr int kProtocol0 = 1053;  // MLPPP
inline constexpr int kProtocolV120 = 1054;
inline constexpr int kProtocolX25 = 1055;
inline constexpr int kProtocol5 = 1057;  // HDLC
inline constexpr int kProtocolVoice = 1058;

// Tool buttons of the tools section.
inline constexpr int kToolConfiguration = 1039;
inline constexpr int kToolFirmwareUpgrade = 1040;
inline constexpr int kToolUnused = 1041;
inline constexpr int kToolDriverRemover = 1042;
inline constexpr int kToolInstallationCheck = 1043;

// Section on/off buttons of the tools section.
inline constexpr int kLcdToggle = 1048;
inline constexpr int kProtocolToggle = 1049;
inline constexpr int kText1Toggle = 1050;
inline constexpr int kText2Toggle = 1051;

// The panel's close button: hides the panel.
inline constexpr int kHidePanel = 1064;

// Tray menu items; the menu's commands go to the panel window.
inline constexpr int kAbout = 57664;
inline constexpr int kStartConfiguration = 32771;
inline constexpr int kShowPanel = 32772;
inline constexpr int kExit = 57665;
// The About item of the window's system menu.
inline constexpr int kSystemMenuAbout = 16;
} // namespace command

namespace control {
inline constexpr int kTitleStrip = 1056;
inline constexpr int kLcdBackground = 1034;
inline constexpr int kProtocolBackground = 1035;
inline constexpr int kText1Background = 1036;
inline constexpr int kText2Background = 1044;
inline constexpr int kToolsBackground = 1038;
inline constexpr int kText1List = 1025;
inline constexpr int kText2List = 1027;
} // namespace control

// The activity timer of the panel window.
inline constexpr int kActivityTimerId = 4567;
inline constexpr int kActivityTimerPeriodMs = 10000;

namespace text {
// Message 57666, the port-busy text (lumitra::facts::kPortBusyText).
inline constexpr int kPortBusyMessageId = 57666;
inline constexpr std::string_view kAboutTitle = "Lumitra 관리자에 대하여";
inline constexpr std::string_view kAboutProgramLine = "Lumitra 관리자 Version 2.0";
inline constexpr std::string_view kAboutMakerLine = "Lumitra ISDN 단말기의 동반 프로그램";
// String 101, the system menu's About item.
inline constexpr std::string_view kSystemMenuAbout = "&About Lumitra Manager...";
inline constexpr std::string_view kMenuAbout = "Lumitra 관리자에 대하여...";
inline constexpr std::string_view kMenuConfiguration = "단말기 설정";
inline constexpr std::string_view kMenuShowPanel = "Lumitra 관리자 보기";
inline constexpr std::string_view kMenuExit = "마침";
// Tooltips of the tool buttons.
inline constexpr std::string_view kTipConfiguration = "단말기설정";
inline constexpr std::string_view kTipFirmwareUpgrade = "펌웨어수정";
inline constexpr std::string_view kTipDriverRemover = "드라이버제거";
inline constexpr std::string_view kTipInstallationCheck = " 설치 확인";
} // namespace text

} // namespace lumitra::fpanel
