/*
 * Holds a pixmap and draws it inside the box frame on each paint event.
 */
#include "picture_frame.h"

#include <QPainter>

namespace lumitra::sqbxdset {

PictureFrame::PictureFrame(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Box);
}

void PictureFrame::setPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

void PictureFrame::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    // With no picture, only the frame is drawn.
    if (picture_.isNull()) return;
    QPainter painter(this);
    const QRect target = contentsRect();
    // When the sizes match, the picture is copied one to one; otherwise it is stretched to the
    // contents rectangle and the aspect ratio is not kept.
    if (target.size() == picture_.size()) {
        painter.drawPixmap(target.topLeft(), picture_);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, picture_);
}

}  // namespace lumitra::sqbxdset
