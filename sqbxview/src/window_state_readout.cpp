/*
 * Reports the state of the window it sits in through the text property of a hidden, zero-sized
 * child widget: whether the window is visible, whether it stays on top, its geometry and its
 * screen size.
 */
#include "window_state_readout.h"

#include <QScreen>

namespace sqbxview {

WindowStateReadout::WindowStateReadout(QWidget* window) : QWidget(window) {
    setFixedSize(0, 0);
    hide();
}

QString WindowStateReadout::text() const {
    const QWidget* owner = window();
    // geometry() leaves out the window frame, so x, y, width and height describe the client area.
    QRect frame = owner->geometry();
    bool topMost = owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    // With no screen, the default QSize reads out as screen=-1x-1.
    QSize screen = owner->screen() ? owner->screen()->geometry().size() : QSize();
    return QStringLiteral("visible=%1 topmost=%2 x=%3 y=%4 width=%5 height=%6 screen=%7x%8")
        .arg(owner->isVisible() ? 1 : 0)
        .arg(topMost ? 1 : 0)
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .arg(screen.width())
        .arg(screen.height());
}

} // namespace sqbxview
