#pragma once
// The panel's pictures, drawn with QPainter when first needed: the title
// strip, the section backgrounds with their painted labels and lit lamps,
// the lamp-off image, the icons of every button, the program icon and the
// tray animation. Each is addressed by its resource id and has the size the
// dialog expects.

#include <QIcon>
#include <QPixmap>

namespace lumitra::fpanel::artwork {

namespace bitmap {
inline constexpr int kLcdBackground = 188;  // 250 x 49, lamps painted lit
inline constexpr int kToolsBackground = 207;
inline constexpr int kTitleStrip = 210;     // 255 x 19
inline constexpr int kProtocolBackground = 211;
inline constexpr int kTextBackground = 222;  // a cyan text field
inline constexpr int kLampOff = 242;        // 11 x 4
} // namespace bitmap

namespace icon {
inline constexpr int kProgram = 128;
inline constexpr int kAnimationFirst = 136;
inline constexpr int kAnimationSecond = 137;
} // namespace icon

// A bitmap by id; a null pixmap for an id the panel does not have.
QPixmap panelBitmap(int id);
// A button icon by id (the sizes of the button tables); null for unknown ids.
QPixmap buttonIcon(int id);
// Icon 128 and the animation icons 136 and 137, at 16 and 32 pixels.
QIcon programIcon(int id = icon::kProgram);

// The list box colour of the text sections, matching bitmap 222.
inline constexpr QRgb kListBackground = 0xFF05C8C8;  // RGB(5, 200, 200)

} // namespace lumitra::fpanel::artwork
