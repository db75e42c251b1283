#pragma once
// The checker's pictures, drawn at start-up: icon 128 and the logo bitmap 129.

#include <QIcon>
#include <QPixmap>

namespace lumitra::qbxcheck {

QIcon programIcon();
QPixmap logoBitmap();  // 108 x 54

} // namespace lumitra::qbxcheck
