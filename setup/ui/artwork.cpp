/*
 * Paints the installer's two pictures into new RGB32 images, so no picture file is needed.
 * logoPicture fills the kLogoWidth x kLogoHeight canvas with a vertical gradient, then draws the
 * terminal emblem through drawTerminal, a title, a subtitle and a rule, all at fixed pixel
 * positions. iconPicture draws a small version of the same emblem with flat rectangles on a grey
 * field.
 */
#include "artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace lumitra::setup {

namespace {

// The terminal as a flat box with its lamps, the suite's emblem.
void drawTerminal(QPainter& painter, const QRectF& box) {
    // Pen width and corner radius scale with the box, so the emblem keeps its proportions at any
    // size: the logo's 260 x 90 box gives a pen of 3.25 and corners of 11.25.
    painter.setPen(QPen(QColor(20, 20, 40), box.width() / 80));
    painter.setBrush(QColor(230, 230, 220));
    painter.drawRoundedRect(box, box.height() / 8, box.height() / 8);
    const QColor lamps[] = {QColor(0, 200, 0), QColor(0, 200, 0), QColor(255, 160, 0), QColor(220, 0, 0)};
    qreal step = box.width() / 6;
    qreal radius = box.height() / 10;
    // Lamp i is centred at left + step * (i + 1.5). With the logo's box (left 80, step about 43.3)
    // the centres fall near x 145, 188, 232 and 275, inside the box's right edge at 340.
    for (int i = 0; i < 4; ++i) {
        painter.setBrush(lamps[i]);
        painter.drawEllipse(QPointF(box.left() + step * (i + 1.5), box.center().y()), radius, radius);
    }
}

} // namespace

QImage logoPicture() {
    QImage picture(kLogoWidth, kLogoHeight, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kLogoHeight);
    sky.setColorAt(0, QColor(0, 0, 128));
    sky.setColorAt(1, QColor(0, 0, 24));
    painter.fillRect(picture.rect(), sky);

    drawTerminal(painter, QRectF(80, 380, 260, 90));
    painter.setPen(QColor(255, 255, 255));
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(64);
    title.setBold(true);
    title.setItalic(true);
    painter.setFont(title);
    painter.drawText(QRect(60, 90, 700, 90), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Lumitra ISDN"));
    QFont subtitle(QStringLiteral("NanumGothic"));
    subtitle.setPixelSize(30);
    painter.setFont(subtitle);
    painter.setPen(QColor(255, 255, 160));
    painter.drawText(QRect(64, 190, 700, 50), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromUtf8("보조프로그램 설치"));
    painter.setPen(QPen(QColor(255, 255, 160), 3));
    // The rule runs from x 64 to 736, which leaves 64 pixels on each side of the 800-pixel width.
    painter.drawLine(64, 250, 736, 250);
    return picture;
}

QImage iconPicture() {
    // Sixteen colours: drawn without smoothing in the basic palette.
    QImage picture(kIconSize, kIconSize, QImage::Format_RGB32);
    // There is no antialiasing hint here, unlike the logo, so every edge stays on whole pixels.
    picture.fill(QColor(192, 192, 192));
    QPainter painter(&picture);
    painter.setPen(QColor(0, 0, 0));
    painter.setBrush(QColor(255, 255, 255));
    painter.drawRect(3, 11, 25, 12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 255, 0));
    painter.drawRect(7, 16, 3, 3);
    painter.drawRect(12, 16, 3, 3);
    painter.setBrush(QColor(255, 255, 0));
    painter.drawRect(17, 16, 3, 3);
    painter.setBrush(QColor(255, 0, 0));
    painter.drawRect(22, 16, 3, 3);
    painter.setBrush(QColor(0, 0, 128));
    painter.drawRect(3, 25, 26, 3);
    return picture;
}

} // namespace lumitra::setup
