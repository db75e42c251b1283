#pragma once
// For the screenshot tools: the picture of the modal window (a message box,
// a modal dialog) that a call opens, taken once it shows, after which the
// window is closed so the call returns.

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace lumitra::platform::qt {

template <typename Opens>
QPixmap grabModalOpenedBy(Opens&& opens) {
    QPixmap picture;
    QTimer::singleShot(0, [&picture] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        QApplication::processEvents();
        picture = modal->grab();
        modal->close();
    });
    std::forward<Opens>(opens)();
    return picture;
}

} // namespace lumitra::platform::qt
