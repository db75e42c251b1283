#pragma once
// The numeric ids of the remover's controls and commands. Scripts and tests
// address the controls by these ids.

namespace lumitra::drvpurge::control {

// Main dialog (template 102).
inline constexpr int kRun = 1;     // "실  행"
inline constexpr int kCancel = 2;  // "취  소"
// The rows top to bottom: each model's radio button and its installed marker.
struct Row {
    int radio;
    int marker;
    int modelIndex;  // 0 QBX310D, 1 QBX330DX, 2 QBX320D, 3 QP9000DLX, 4 QBX150D
};
inline constexpr Row kRows[] = {
    {1000, 1007, 0}, {1004, 1012, 4}, {1002, 1008, 2}, {1001, 1009, 1}, {1003, 1010, 3},
};
inline constexpr int kLegendMarker = 1011;
// The system menu's About entry.
inline constexpr int kAboutCommand = 16;

// About dialog (template 100).
inline constexpr int kAboutOk = 1;

} // namespace lumitra::drvpurge::control
