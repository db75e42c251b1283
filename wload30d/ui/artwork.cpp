/*
 * Paints the program's pictures at run time with QPainter rather than loading them. One routine
 * draws a chip with an arrow pointing into it, at any square size. The logo uses it at 48 pixels,
 * and the icon bundles 16- and 32-pixel copies so Qt can pick the closer size.
 */
#include "artwork.h"

#include <QLinearGradient>
#include <QPainter>

namespace lumitra::wload30d {

namespace {

// A chip with an arrow into it: firmware going into the terminal.
QPixmap chipWithArrow(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Every shape is laid out on a 32-unit grid and scaled by this factor. At size 48 a unit is
    // 1.5 pixels, so the chip body's corner lands at 10.5, 16.5.
    const double unit = size / 32.0;
    QLinearGradient face(0, 0, 0, size);
    face.setColorAt(0, QColor(0, 155, 155));
    face.setColorAt(1, QColor(0, 90, 110));
    painter.setPen(QPen(QColor(0, 60, 70), unit));
    painter.setBrush(face);
    painter.drawRoundedRect(QRectF(7 * unit, 11 * unit, 18 * unit, 16 * unit), 2 * unit, 2 * unit);
    painter.setPen(QPen(QColor(90, 90, 90), 1.5 * unit));
    for (int pin = 0; pin < 4; ++pin) {
        double x = (10 + pin * 4) * unit;
        painter.drawLine(QPointF(x, 27 * unit), QPointF(x, 30 * unit));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 200, 0));
    QPolygonF arrow;
    // The arrow's tip at grid y 16 lies below the body's top edge at 11, so the arrow overlaps the
    // chip it points into.
    arrow << QPointF(13 * unit, 1 * unit) << QPointF(19 * unit, 1 * unit) << QPointF(19 * unit, 8 * unit)
          << QPointF(23 * unit, 8 * unit) << QPointF(16 * unit, 16 * unit) << QPointF(9 * unit, 8 * unit)
          << QPointF(13 * unit, 8 * unit);
    painter.drawPolygon(arrow);
    return pixmap;
}

} // namespace

QPixmap logoBitmap() { return chipWithArrow(48); }

QIcon programIcon() {
    QIcon icon;
    icon.addPixmap(chipWithArrow(16));
    icon.addPixmap(chipWithArrow(32));
    return icon;
}

} // namespace lumitra::wload30d
