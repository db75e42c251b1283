/*
 * Draws the program's pictures in code at start-up. iconPixmap paints a navy rounded square with a
 * white tick at any pixel size, and programIcon gathers three sizes of it into one QIcon.
 * logoBitmap paints a fixed 108 by 54 white logo: a navy frame, a bold name, and a smaller blue
 * line under it.
 */
#include "artwork.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace lumitra::qbxcheck {

namespace {

const QColor kNavy(0, 0, 128);
const QColor kReportBlue(51, 51, 153);

QPixmap iconPixmap(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The artwork is laid out on a 32-unit grid and scaled to the requested size. At size 16 one
    // unit is 0.5 px and at 48 it is 1.5 px, so pen widths and corner radii shrink and grow with
    // the icon.
    const qreal unit = size / 32.0;
    painter.setPen(QPen(Qt::black, unit));
    painter.setBrush(kNavy);
    painter.drawRoundedRect(QRectF(2 * unit, 2 * unit, 28 * unit, 28 * unit), 4 * unit, 4 * unit);
    // A tick: the checker's mark.
    QPainterPath tick;
    tick.moveTo(8 * unit, 17 * unit);
    tick.lineTo(14 * unit, 23 * unit);
    tick.lineTo(25 * unit, 9 * unit);
    painter.setPen(QPen(Qt::white, 4 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
    return pixmap;
}

} // namespace

QIcon programIcon() {
    QIcon icon;
    // QIcon keeps all three pixmaps and picks among them by the size it is asked to paint at.
    for (int size : {16, 32, 48})
        icon.addPixmap(iconPixmap(size));
    return icon;
}

QPixmap logoBitmap() {
    QPixmap pixmap(108, 54);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setPen(QPen(kNavy, 2));
    // A 2 px pen is centred on the path. A rectangle at 1,1 measuring 106 by 52 therefore covers
    // pixels 0 to 108 across and 0 to 54 down, so the frame's outer edge lands exactly on the
    // pixmap's border.
    painter.drawRect(1, 1, 106, 52);
    QFont name(QStringLiteral("Sans Serif"));
    name.setPixelSize(20);
    name.setBold(true);
    painter.setFont(name);
    painter.drawText(QRect(0, 4, 108, 28), Qt::AlignCenter, QStringLiteral("Lumitra"));
    QFont line(QStringLiteral("Sans Serif"));
    line.setPixelSize(11);
    painter.setFont(line);
    painter.setPen(kReportBlue);
    painter.drawText(QRect(0, 30, 108, 20), Qt::AlignCenter, QStringLiteral("ISDN NT + TA"));
    return pixmap;
}

} // namespace lumitra::qbxcheck
