#pragma once
// The program's pictures, drawn rather than loaded: the logo at the top
// left of the dialog (bitmap 129) and the program icon (icon 128).

#include <QIcon>
#include <QPixmap>

namespace lumitra::wload30d {

QPixmap logoBitmap();
QIcon programIcon();

} // namespace lumitra::wload30d
