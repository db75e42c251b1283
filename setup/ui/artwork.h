#pragma once
// The installer's pictures, drawn by the program itself: "LOGO", the
// 800 x 600 picture stretched over the screen behind the dialogs, and "ICON",
// the 32 x 32 picture of the directory dialog's picture button.

#include <QImage>

namespace lumitra::setup {

inline constexpr int kLogoWidth = 800;
inline constexpr int kLogoHeight = 600;
inline constexpr int kIconSize = 32;

QImage logoPicture();
QImage iconPicture();

} // namespace lumitra::setup
