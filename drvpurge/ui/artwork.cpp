/*
 * Paints the remover's pictures with QPainter: an icon at three sizes, a small red triangle used
 * as the installed marker, and a white logo card. Each function paints a fresh pixmap and returns
 * it; nothing is shared between them but the two colour constants.
 */
#include "artwork.h"

#include <QFont>
#include <QPainter>
#include <QPolygon>

namespace lumitra::drvpurge {

namespace {

const QColor kNavy(0, 0, 128);
const QColor kRed(192, 0, 0);

QPixmap iconPixmap(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing uses a 32-unit grid scaled to the pixmap. At size 16 a unit is 0.5 pixel, so the
    // rounded square spans pixels 1 to 15.
    const qreal unit = size / 32.0;
    painter.setPen(QPen(Qt::black, unit));
    painter.setBrush(kNavy);
    painter.drawRoundedRect(QRectF(2 * unit, 2 * unit, 28 * unit, 28 * unit), 4 * unit, 4 * unit);
    // A cross: the remover's mark.
    painter.setPen(QPen(QColor(255, 96, 96), 4 * unit, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(10 * unit, 10 * unit), QPointF(22 * unit, 22 * unit));
    painter.drawLine(QPointF(22 * unit, 10 * unit), QPointF(10 * unit, 22 * unit));
    return pixmap;
}

} // namespace

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addPixmap(iconPixmap(size));
    return icon;
}

QPixmap markerBitmap() {
    QPixmap pixmap(7, 8);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kRed);
    // A triangle pointing right, from the left edge's two corners to the middle of the right edge
    // at (7, 4).
    painter.drawPolygon(QPolygon({QPoint(0, 0), QPoint(7, 4), QPoint(0, 8)}));
    return pixmap;
}

QPixmap logoBitmap() {
    QPixmap pixmap(108, 54);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setPen(QPen(kNavy, 2));
    painter.drawRect(1, 1, 106, 52);
    QFont name(QStringLiteral("Sans Serif"));
    name.setPixelSize(20);
    name.setBold(true);
    painter.setFont(name);
    painter.drawText(QRect(0, 4, 108, 28), Qt::AlignCenter, QStringLiteral("Lumitra"));
    QFont line(QStringLiteral("Sans Serif"));
    line.setPixelSize(11);
    painter.setFont(line);
    painter.setPen(kRed);
    painter.drawText(QRect(0, 30, 108, 20), Qt::AlignCenter, QStringLiteral("ISDN NT + TA"));
    return pixmap;
}

} // namespace lumitra::drvpurge
