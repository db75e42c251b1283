#pragma once
// The program's pictures, drawn when first needed: the header picture of the
// pages, the terminal pictures of the product information page and the
// program icon.

#include <QIcon>
#include <QPixmap>

#include "lumitra/sqbxdset/page_variant.h"

namespace lumitra::sqbxdset {

// Bitmap 142: the small picture at the top left of every page.
QPixmap headerPicture();

// Bitmaps 161 (QBX310D, QBX320D, QBX330DX), 138 (QBX150D) and 164
// (QP9000DLX): the terminal of the page variant.
QPixmap terminalPicture(PageVariant variant);

// Icon 128.
QIcon programIcon();

}  // namespace lumitra::sqbxdset
