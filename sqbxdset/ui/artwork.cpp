/*
 * Paints the program's pictures with QPainter at run time. Each function starts from a transparent
 * pixmap of fixed size, draws rounded shapes in a small shared palette and returns a fresh result
 * on every call. terminalPicture chooses the box size, model text and lamp count by variant
 * through drawTerminalBox, and adds drawHandset for one variant.
 */
#include "artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace lumitra::sqbxdset {

namespace {

// The shared palette: case body and outline, front panel, lit and unlit lamps, and the accent used
// for text and the header tile.
const QColor kCase(0xE8, 0xE6, 0xDF);
const QColor kCaseEdge(0x8A, 0x88, 0x80);
const QColor kPanel(0x2F, 0x3B, 0x4C);
const QColor kLampOn(0x54, 0xD1, 0x6A);
const QColor kLampOff(0x5A, 0x64, 0x70);
const QColor kAccent(0x1F, 0x6F, 0xB5);

// The transparent fill is needed because a new QPixmap's contents are undefined, and the corners
// outside the rounded shapes must show what lies beneath.
QPixmap blank(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A desktop box seen slightly from above: case, front panel with a row of
// lamps, and the model name on the lid.
void drawTerminalBox(QPainter& painter, const QRectF& box, const QString& name, int lamps) {
    QLinearGradient shade(box.topLeft(), box.bottomLeft());
    shade.setColorAt(0, kCase.lighter(108));
    shade.setColorAt(1, kCase.darker(112));
    painter.setPen(QPen(kCaseEdge, 1.5));
    painter.setBrush(shade);
    painter.drawRoundedRect(box, 10, 10);

    // The panel is inset 12 units on each side, starts 42% of the height above the bottom and is
    // 30% high, so it ends 12% above the bottom. For a box 95 high that is 39.9 to 11.4 above the
    // bottom.
    const QRectF panel(box.left() + 12, box.bottom() - box.height() * 0.42, box.width() - 24, box.height() * 0.3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPanel);
    painter.drawRoundedRect(panel, 5, 5);
    // The lamps split the panel into lamps + 1 equal gaps. Three lamps on a 136-wide panel give a
    // step of 34, with centres at 34, 68 and 102.
    const qreal step = panel.width() / (lamps + 1);
    for (int i = 0; i < lamps; ++i) {
        // Every third lamp, starting with the first, is lit, so a row of five lights lamps 0 and
        // 3.
        painter.setBrush(i % 3 == 0 ? kLampOn : kLampOff);
        painter.drawEllipse(QPointF(panel.left() + step * (i + 1), panel.center().y()), 4, 4);
    }

    QFont font = painter.font();
    font.setBold(true);
    // Text height is 16% of the box height but never below 10 pixels: a box 95 high gives 15 and
    // one 110 high gives 17.
    font.setPixelSize(qMax(10, int(box.height() * 0.16)));
    painter.setFont(font);
    painter.setPen(kAccent);
    painter.drawText(QRectF(box.left(), box.top() + 6, box.width(), box.height() * 0.35), Qt::AlignCenter, name);
}

// A handset lying beside the box, for the model with its own handset.
void drawHandset(QPainter& painter, const QRectF& area) {
    QPainterPath path;
    // The body takes the middle 60% of the area's width and its full height.
    path.addRoundedRect(QRectF(area.left() + area.width() * 0.2, area.top(), area.width() * 0.6, area.height()), 12, 12);
    painter.setPen(QPen(kCaseEdge, 1.5));
    painter.setBrush(kCase.darker(105));
    painter.drawPath(path);
    painter.setBrush(kPanel);
    painter.setPen(Qt::NoPen);
    // Two dark ovals, 18 by 12 and centred across the area, one 10 units below the top and one 22
    // units above the bottom.
    for (const qreal y : {area.top() + 10, area.bottom() - 22})
        painter.drawEllipse(QRectF(area.center().x() - 9, y, 18, 12));
}

}  // namespace

QPixmap headerPicture() {
    QPixmap pixmap = blank(40, 40);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kAccent);
    painter.drawRoundedRect(QRectF(2, 2, 36, 36), 8, 8);
    // Two lines joined into one: the two B channels on one line.
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(9, 13), QPointF(20, 20));
    painter.drawLine(QPointF(9, 27), QPointF(20, 20));
    painter.drawLine(QPointF(20, 20), QPointF(31, 20));
    painter.setBrush(kLampOn);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(31, 20), 3.5, 3.5);
    return pixmap;
}

QPixmap terminalPicture(PageVariant variant) {
    QPixmap pixmap = blank(240, 150);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Standard and any unlisted variant share the generic box.
    switch (variant) {
        case PageVariant::Qbx150d:
            drawTerminalBox(painter, QRectF(40, 35, 160, 95), "QBX150D", 3);
            break;
        case PageVariant::Qp9000dlx:
            // Shifted left and narrowed to 160 so that the 60-wide handset fits at x 172 to 232
            // within the 240-wide pixmap.
            drawTerminalBox(painter, QRectF(8, 30, 160, 105), "QP9000DLX", 4);
            drawHandset(painter, QRectF(172, 18, 60, 120));
            break;
        case PageVariant::Qbx330dx:
            drawTerminalBox(painter, QRectF(15, 25, 210, 110), "QBX330DX", 6);
            break;
        case PageVariant::Standard:
        default:
            drawTerminalBox(painter, QRectF(15, 25, 210, 110), "QBX3X0D", 5);
            break;
    }
    return pixmap;
}

QIcon programIcon() {
    QIcon icon;
    // All three sizes come from one 16-unit design scaled by size / 16, so the 48-pixel image uses
    // a unit of 3.
    for (const int size : {16, 32, 48}) {
        QPixmap pixmap = blank(size, size);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal unit = size / 16.0;
        painter.setPen(QPen(kCaseEdge, unit * 0.6));
        painter.setBrush(kCase);
        painter.drawRoundedRect(QRectF(unit, unit * 4, unit * 14, unit * 9), unit * 2, unit * 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kPanel);
        painter.drawRect(QRectF(unit * 3, unit * 9, unit * 10, unit * 2.5));
        painter.setBrush(kLampOn);
        painter.drawEllipse(QPointF(unit * 5, unit * 10.25), unit, unit);
        painter.setBrush(kAccent);
        painter.drawEllipse(QPointF(unit * 11, unit * 10.25), unit, unit);
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace lumitra::sqbxdset
