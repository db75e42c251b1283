#pragma once
// The program's string table: its user-facing texts by resource id. Log
// lines, message boxes and the dialog's texts all come from here.

#include <string_view>

namespace lumitra::wload30d {

namespace text {
inline constexpr int kAboutMenuEntry = 101;
inline constexpr int kInternetAgentName = 102;
inline constexpr int kNoInternetSession = 103;
inline constexpr int kInvalidFtpUrl = 105;
inline constexpr int kFtpConnectionException = 106;
inline constexpr int kPortBusyOrNoTerminal = 107;
inline constexpr int kLoad3x0dFinished = 108;
inline constexpr int kRompushFinished = 109;
inline constexpr int kEnterPassword = 110;
inline constexpr int kWrongPassword = 111;
inline constexpr int kConfirmUpgrade = 113;
inline constexpr int kLookingForFirmware = 114;
inline constexpr int kPortFound = 115;
inline constexpr int kPreparingUpgrade = 116;
inline constexpr int kCopyImageFirst = 117;
inline constexpr int kTransferStarts = 118;
inline constexpr int kFinishing = 119;
inline constexpr int kDisconnectedStep3 = 120;
inline constexpr int kDisconnectedStep2 = 121;
inline constexpr int kFailedReleased = 122;
inline constexpr int kFailedKeepPower = 123;
inline constexpr int kFailedWaitForTel1 = 124;
inline constexpr int kFailedTel1OffOldRom = 125;
inline constexpr int kFailedTel1Off = 126;
inline constexpr int kFailedPressRerun = 127;
inline constexpr int kFinished = 128;
inline constexpr int kPowerCycle = 129;
inline constexpr int kImageNotFound = 130;
inline constexpr int kWrongModel = 133;
inline constexpr int kModelInstalledFirst = 137;  // 137 ... 141 for models 1 ... 5
inline constexpr int kDriverInstalledFirst = 142; // 142 ... 146 for models 1 ... 5
inline constexpr int kChooseModel = 147;
inline constexpr int kNewRomVersion = 148;
inline constexpr int kInstalledRomVersion = 149;
inline constexpr int kDownloadingImages = 150;
inline constexpr int kImagesDownloaded = 151;
inline constexpr int kUnplugBeforeUpgrade = 152;
inline constexpr int kServerUnreachable = 153;
inline constexpr int kConnectingToServer = 154;
inline constexpr int kCheckingServerVersion = 155;
inline constexpr int kServerVersionFirst = 156;   // 156 ... 160 for models 1 ... 5
inline constexpr int kNewImageToFetch = 161;
inline constexpr int kFirmwareIsNewest = 162;
inline constexpr int kImageAlreadyNewest = 163;
}  // namespace text

// The text of a string id, empty for an id without text.
std::string_view loadString(int id);

// Texts the program formats itself, outside the string table.
inline constexpr std::string_view kProgramTitle = "Lumitra Firmware Upgrade";
inline constexpr std::string_view kDownloadCaption = "Firmware DownLoad";
inline constexpr std::string_view kConnectFailFormat = "COM Port Connect fail, Retry %d.%d";
inline constexpr std::string_view kWriteErrorLine = "ERROR : COM Port Write error";
inline constexpr std::string_view kReadErrorLine = "ERROR : COM Port Read error";
inline constexpr std::string_view kPercentFormat = "(%3d%%)";
inline constexpr std::string_view kSystemDirectoryFailed = "function failed";
inline constexpr std::string_view kSystemDirectoryTooLong = "buffer is too small";
// Logged, with the image's path in front, when an image would end in a part
// block: the rest of that block would be sent with stale bytes.
inline constexpr std::string_view kPartBlockImage =
    " 파일은 1027 바이트 블록 단위가 아니므로 보낼 수 없습니다.";

} // namespace lumitra::wload30d
