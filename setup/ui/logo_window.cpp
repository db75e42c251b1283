#include "logo_window.h"

#include "artwork.h"

#include "lumitra/facts/windows.h"
#include "lumitra/platform/qt/dialog_template.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace lumitra::setup {

namespace {
constexpr int kTemplateWidth = 347;
constexpr int kTemplateHeight = 206;
} // namespace

LogoWindow::LogoWindow(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint),
      logo_(logoPicture()) {
    setWindowTitle(QString::fromUtf8(facts::kSetupTitle.data(), static_cast<int>(facts::kSetupTitle.size())));
    platform::qt::applyTemplate(this, platform::qt::DialogFont::MsSansSerif8, kTemplateWidth, kTemplateHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LogoWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    coverScreen();
}

void LogoWindow::coverScreen() {
    // The whole window, frame and all, over the whole screen from its top
    // left corner.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    QRect client = geometry();
    QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                     frame.bottom() - client.bottom());
    setGeometry(screen->geometry().marginsRemoved(margins));
}

void LogoWindow::paintEvent(QPaintEvent*) {
    // Stretched over the client area from the picture's origin, one pixel
    // short of its width and height, as the stretch was always drawn.
    QPainter painter(this);
    painter.drawImage(rect(), logo_, QRect(0, 0, logo_.width() - 1, logo_.height() - 1));
}

} // namespace lumitra::setup
