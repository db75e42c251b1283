#include "icon_button.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <qdrawutil.h>

namespace lumitra::fpanel {

namespace {
// Space between the left edge and an icon beside the caption.
constexpr int kIconMargin = 3;
// A pressed button moves its content by this much.
constexpr QPoint kPressedShift{1, 1};
// The focus rectangle of a button with borders is inset this much.
constexpr int kFocusInset = 3;
} // namespace

IconButton::IconButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    setAutoDefault(false);
    setMouseTracking(true);
    const QPalette system = QApplication::palette();
    normalBackground_ = system.color(QPalette::Button);
    normalText_ = system.color(QPalette::ButtonText);
    overBackground_ = system.color(QPalette::Button);
    overText_ = system.color(QPalette::ButtonText);
}

void IconButton::setIcons(const QPixmap& over, const QPixmap& normal) {
    overIcon_ = over;
    normalIcon_ = normal;
    const QSize size = normal.isNull() ? over.size() : normal.size();
    if (!size.isEmpty())
        setFixedSize(size);
    update();
}

void IconButton::setAlignment(Alignment alignment) {
    alignment_ = alignment;
    update();
}

void IconButton::setShowText(bool show) {
    showText_ = show;
    update();
}

void IconButton::setDrawBorder(bool draw) {
    drawBorder_ = draw;
    update();
}

const QPixmap& IconButton::shownIcon() const { return highlighted() ? overIcon_ : normalIcon_; }

void IconButton::paintEvent(QPaintEvent*) {
    // Drawn off-screen and copied in one step, so the button never flickers.
    // The buffer starts transparent: what the icon leaves uncovered (its
    // rounded corners, the rows around a short icon) shows the panel behind.
    QPixmap buffer(size() * devicePixelRatioF());
    buffer.setDevicePixelRatio(devicePixelRatioF());
    buffer.fill(Qt::transparent);
    {
        QPainter painter(&buffer);
        paintBackground(painter);
        paintBorders(painter);
        const QRect iconArea = paintIcon(painter);
        paintText(painter, iconArea);
    }
    QPainter(this).drawPixmap(0, 0, buffer);
}

// A flat button is its icon alone, drawn with its alpha over the panel; only
// a button with its own 3-D borders has a face to fill.
void IconButton::paintBackground(QPainter& painter) const {
    if (isFlat() && !shownIcon().isNull())
        return;
    painter.fillRect(rect(), highlighted() ? overBackground_ : normalBackground_);
}

void IconButton::paintBorders(QPainter& painter) const {
    const QPalette& colours = palette();
    if (!isFlat()) {
        if (isDown()) {
            qDrawShadeRect(&painter, rect(), colours, true, 1);
        } else {
            qDrawWinButton(&painter, rect(), colours, false);
        }
        if (hasFocus()) {
            painter.setPen(Qt::black);
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = rect().adjusted(kFocusInset, kFocusInset, -kFocusInset, -kFocusInset);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
        return;
    }
    if (!drawBorder_)
        return;
    if (isDown())
        qDrawShadeRect(&painter, rect(), colours, true, 1);
    else if (pointerOver_)
        qDrawShadeRect(&painter, rect(), colours, false, 1);
}

QRect IconButton::paintIcon(QPainter& painter) const {
    QPixmap icon = shownIcon();
    if (icon.isNull())
        return {};
    if (!isEnabled()) {
        QStyleOption option;
        option.initFrom(this);
        icon = style()->generatedIconPixmap(QIcon::Disabled, icon, &option);
    }
    const QSize iconSize = icon.size() / icon.devicePixelRatio();
    QRect area(QPoint(0, 0), iconSize);
    const bool withText = showText_ && !text().isEmpty();
    if (!withText)
        area.moveCenter(rect().center());
    else if (alignment_ == Alignment::IconBesideText)
        area.moveTopLeft({kIconMargin, (height() - iconSize.height()) / 2});
    else
        area.moveTopLeft({(width() - iconSize.width()) / 2, kIconMargin});
    if (isDown())
        area.translate(kPressedShift);
    painter.drawPixmap(area.topLeft(), icon);
    return area;
}

void IconButton::paintText(QPainter& painter, const QRect& iconArea) const {
    if (!showText_ || text().isEmpty())
        return;
    // The caption is centred in the room the icon leaves.
    QRect room = rect();
    if (!iconArea.isNull()) {
        if (alignment_ == Alignment::IconBesideText)
            room.setLeft(iconArea.right() + 1);
        else
            room.setTop(iconArea.bottom() + 1);
    }
    if (isDown())
        room.translate(kPressedShift);
    painter.setFont(font());
    painter.setPen(highlighted() ? overText_ : normalText_);
    painter.drawText(room, Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

void IconButton::setPointerOver(bool over) {
    if (pointerOver_ == over)
        return;
    pointerOver_ = over;
    update();
}

void IconButton::mouseMoveEvent(QMouseEvent* event) {
    QPushButton::mouseMoveEvent(event);
    const bool leftHeld = event->buttons() & Qt::LeftButton;
    if ((leftHeld && !pointerOver_) || !isFlat())
        return;
    if (mouseGrabber() != this) {
        // The mouse is taken only while the program is the active one and
        // the button sits in a window.
        if (QApplication::activeWindow() && parentWidget() && isVisible()) {
            setPointerOver(true);
            grabMouse();
        }
        return;
    }
    if (!rect().contains(event->position().toPoint())) {
        setPointerOver(false);
        if (!leftHeld)
            releaseMouse();
    }
}

void IconButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    setPointerOver(false);
}

void IconButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    // Without the mouse (another window took it) the move that leaves is
    // never seen; the leave says the same.
    if (mouseGrabber() != this)
        setPointerOver(false);
}

void IconButton::hideEvent(QHideEvent* event) {
    if (mouseGrabber() == this)
        releaseMouse();
    setPointerOver(false);
    QPushButton::hideEvent(event);
}

} // namespace lumitra::fpanel
