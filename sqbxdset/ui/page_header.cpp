/*
 * Places a page's head from dialog units: the header picture at (7, 7) at its own pixel size, with
 * the first line at row 10 and the second at row 22, both at x 40 and 233 units wide.
 */
#include "page_header.h"

#include <QLabel>

#include "artwork.h"
#include "controls.h"
#include "sheet_page.h"

namespace lumitra::sqbxdset {

void placePageHeader(const QString& firstLine, const QString& secondLine, QWidget* page) {
    const auto& units = dialogUnits();
    auto* picture = new QLabel(page);
    const QPixmap pixmap = headerPicture();
    picture->setPixmap(pixmap);
    picture->setGeometry(units.x(7), units.y(7), pixmap.width(), pixmap.height());
    platform::qt::placeAt(makeLabel(kNoId, firstLine, page), units, 40, 10, 233, 9);
    platform::qt::placeAt(makeLabel(kNoId, secondLine, page), units, 40, 22, 233, 9);
}

}  // namespace lumitra::sqbxdset
