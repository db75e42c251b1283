#pragma once
// The look every dialog of the notifier shares: black background with green
// text, the fixed-width Korean dialog font, and the programs' icon 128.

#include <QFont>
#include <QIcon>

namespace lumitra::sqbxview {

// Sets the application's dialog colours: background black, text RGB(51, 255, 51).
// Buttons keep their own colours.
void applyDialogColours();

// "돋움체" 9 point, or the nearest Korean font installed.
QFont dialogFont();

// Icon 128, in the sizes the caption and the About box use.
QIcon mainIcon();

} // namespace lumitra::sqbxview
