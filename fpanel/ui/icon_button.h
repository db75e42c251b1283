#pragma once
// `IconButton`: a push button drawn by the panel itself, with one icon while
// the pointer is over it (or it is pressed) and another otherwise, an
// optional caption beside or under the icon, and an optional border.
//
// It follows the pointer itself: the first move over it marks it and takes
// the mouse, so it sees the pointer leave again; the mark goes when the
// pointer leaves or the button loses the keyboard focus.

#include <QColor>
#include <QPixmap>
#include <QPushButton>

namespace lumitra::fpanel {

class IconButton : public QPushButton {
public:
    enum class Alignment { IconBesideText, IconAboveText };

    explicit IconButton(QWidget* parent = nullptr);

    // The icon shown while the pointer is over the button or it is pressed,
    // and the one shown otherwise; the button takes the icons' size.
    void setIcons(const QPixmap& over, const QPixmap& normal);
    const QPixmap& overIcon() const { return overIcon_; }
    const QPixmap& normalIcon() const { return normalIcon_; }

    void setAlignment(Alignment alignment);
    void setShowText(bool show);
    // A flat button draws no raised edge when up (on by default).
    // With a flat button, whether a thin edge marks the pointer and the press
    // (on by default).
    void setDrawBorder(bool draw);
    bool drawBorder() const { return drawBorder_; }

    bool pointerOver() const { return pointerOver_; }
    // The icon the button shows now.
    const QPixmap& shownIcon() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void paintBackground(QPainter& painter) const;
    void paintBorders(QPainter& painter) const;
    QRect paintIcon(QPainter& painter) const;
    void paintText(QPainter& painter, const QRect& iconArea) const;
    void setPointerOver(bool over);
    bool highlighted() const { return pointerOver_ || isDown(); }

    Alignment alignment_ = Alignment::IconBesideText;
    bool showText_ = true;
    bool drawBorder_ = true;
    bool pointerOver_ = false;
    QPixmap overIcon_;
    QPixmap normalIcon_;
    // Taken from the system when the button is made.
    QColor normalBackground_;
    QColor normalText_;
    QColor overBackground_;
    QColor overText_;
};

} // namespace lumitra::fpanel
