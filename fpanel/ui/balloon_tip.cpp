/*
 * Shows a frameless, balloon-shaped tooltip window for registered controls. addTool stores each
 * control's text and colour. relay is handed those controls' events and decides from them whether
 * to show the tip at the pointer or hide it. paintEvent draws the frame, fill and text inside the
 * shape from balloonShape, and the same shape serves as the window mask and the paint clip.
 */
#include "balloon_tip.h"

#include "lumitra/fpanel/balloon_shape.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace lumitra::fpanel {

const QColor BalloonTip::kFillColour(249, 254, 188);
const QColor BalloonTip::kFrameColour(0, 106, 53);
const QColor BalloonTip::kTextColour(Qt::black);

namespace {

QFont tipFont() {
    QFont font;
    font.setFamilies({QStringLiteral("굴림"), QStringLiteral("Gulim"), QStringLiteral("NanumGothic")});
    font.setPixelSize(BalloonTip::kFontHeight);
    font.setWeight(QFont::Normal);
    return font;
}

// BalloonRect's right and bottom lie one past the last pixel, while this QRect constructor takes
// the last pixel itself: a rect from 0 to 10 becomes a 10-pixel QRect.
QRect toQRect(const BalloonRect& rect) { return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)); }

// The region without its outermost pixels: what is left after a 1 by 1
// frame has been drawn along the edge.
QRegion innerRegion(const QRegion& region) {
    // Keeps only the points whose left, right, upper and lower neighbours are all inside the
    // region.
    return region & region.translated(1, 0) & region.translated(-1, 0) & region.translated(0, 1) &
           region.translated(0, -1);
}

} // namespace

BalloonTip::BalloonTip(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                         Qt::WindowTransparentForInput) {
    // Showing the tip takes neither focus nor mouse input away from the panel.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(kBalloonWidth, kBalloonHeight);
    setFont(tipFont());
    // The mask cuts the window to the balloon's outline, so the area around the pointer is not
    // part of the window.
    setMask(balloonRegion(kBalloonWidth, kBalloonHeight));
    currentColour_ = kTextColour;
}

QRegion BalloonTip::balloonRegion(int width, int height) {
    const BalloonShape shape = balloonShape(width, height);
    QRegion body(toQRect(shape.body));
    QPolygon pointer;
    for (const BalloonPoint& point : shape.pointer)
        pointer << QPoint(point.x, point.y);
    return body.united(QRegion(pointer));
}

bool BalloonTip::addTool(QWidget* control, const QString& text, QColor colour) {
    if (!control || tools_.contains(control))
        return false;
    // Null and repeated controls are refused; an invalid or black colour falls back to
    // kTextColour.
    if (!colour.isValid() || colour == Qt::black)
        colour = kTextColour;
    tools_.insert(control, {text, colour});
    return true;
}

bool BalloonTip::wraps(const QString& text) const {
    const BalloonRect textRect = balloonTextRect(width(), height());
    // True when the text, laid out on one line, is wider than the text area at the current size.
    return fontMetrics().horizontalAdvance(text) > textRect.width();
}

void BalloonTip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRegion outline = balloonRegion(width(), height());
    painter.setClipRegion(outline);
    // The frame colour fills the whole outline, then the fill colour covers the outline minus its
    // edge pixels, leaving a one-pixel frame.
    painter.fillRect(rect(), kFrameColour);
    painter.setClipRegion(innerRegion(outline));
    painter.fillRect(rect(), kFillColour);
    painter.setClipping(false);

    const QRect textRect = toQRect(balloonTextRect(width(), height()));
    painter.setFont(font());
    painter.setPen(currentColour_);
    // Word wrap is used only when one line would not fit; shorter text stays on a single centred
    // line.
    const int flags = wraps(currentText_) ? (Qt::AlignCenter | Qt::TextWordWrap) : (Qt::AlignCenter | Qt::TextSingleLine);
    painter.drawText(textRect, flags, currentText_);
}

void BalloonTip::showFor(QWidget* tool, QPoint globalPosition) {
    const Tool& entry = tools_[tool];
    currentTool_ = tool;
    currentText_ = entry.text;
    currentColour_ = entry.colour;
    // The tip's top-left corner goes to the pointer's screen position, and its size is the fixed
    // balloon size.
    setGeometry(QRect(globalPosition, QSize(kBalloonWidth, kBalloonHeight)));
    raise();
    show();
    update();
}

void BalloonTip::hideTip() {
    if (isVisible())
        hide();
}

void BalloonTip::relay(QObject* target, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        hideTip();
        return;
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        // Only the left and right buttons hide the tip; other buttons leave it as it is.
        if (press->button() == Qt::LeftButton || press->button() == Qt::RightButton)
            hideTip();
        return;
    }
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        // Dragging with the left button hides a visible tip and shows none.
        if ((move->buttons() & Qt::LeftButton) && isVisible()) {
            hideTip();
            return;
        }
        auto* widget = qobject_cast<QWidget*>(target);
        const QPoint global = move->globalPosition().toPoint();
        // A button that holds the mouse also hears moves outside itself:
        // the pointer is over it only inside its rectangle.
        const bool insideTarget = widget && widget->rect().contains(widget->mapFromGlobal(global));
        if (insideTarget && tools_.contains(widget)) {
            showFor(widget, global);
            return;
        }
        // Outside the target, or over a control with no tip, the tip is hidden.
        if (!insideTarget || widget != currentTool_)
            hideTip();
        return;
    }
    default:
        return;
    }
}

} // namespace lumitra::fpanel
