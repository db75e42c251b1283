#pragma once
// The numeric ids of the checker's controls and commands. Scripts and tests
// address the controls by these ids.

#include "lumitra/footprint/locations.h"

#include <array>

namespace lumitra::qbxcheck::control {

// Main dialog (template 102).
inline constexpr int kRun = 1;       // "실행"
inline constexpr int kCancel = 2;    // "취소"
inline constexpr int kDone = 3;      // "완료"
inline constexpr int kReport = 1001;
// The model check boxes, in the footprint table's order: QBX310D, QBX320D,
// QBX330DX, QP9000DLX, QBX150D.
inline constexpr std::array<int, footprint::kDriverModelCount> kModelBoxes{1003, 1002, 1004, 1005, 1006};
// The system menu's About entry.
inline constexpr int kAboutCommand = 16;

// About dialog (template 100).
inline constexpr int kAboutOk = 1;

} // namespace lumitra::qbxcheck::control
