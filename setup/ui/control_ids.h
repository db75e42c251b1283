#pragma once
// Control ids of the installer's dialogs.

namespace lumitra::setup::control {

// Directory dialog.
inline constexpr int kInstallDirectory = 1001;  // edit, hidden and disabled
inline constexpr int kPicture = 1004;           // picture button
inline constexpr int kConfirm = 1;              // 설치시작
inline constexpr int kCancel = 2;               // 설치취소

// Progress dialog.
inline constexpr int kPercentage = 1000;
inline constexpr int kSourceName = 1002;
inline constexpr int kDestinationName = 1003;
inline constexpr int kStatusLine = 1005;
inline constexpr int kStop = 2;  // 중단

} // namespace lumitra::setup::control
