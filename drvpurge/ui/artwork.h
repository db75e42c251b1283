#pragma once
// The remover's pictures, drawn at start-up: icon 128, the installed marker
// bitmap 133 and the logo bitmap 134.

#include <QIcon>
#include <QPixmap>

namespace lumitra::drvpurge {

QIcon programIcon();
QPixmap markerBitmap();  // 7 x 8
QPixmap logoBitmap();    // 108 x 54

} // namespace lumitra::drvpurge
