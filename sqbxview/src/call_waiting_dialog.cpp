#include "call_waiting_dialog.h"

#include "about_dialog.h"
#include "dialog_look.h"
#include "resource_ids.h"

#include "lumitra/platform/qt/dialog_template.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace lumitra::sqbxview {

namespace {

const QString kNoticeText = QStringLiteral(" 전화가 걸려왔습니다.");
const QString kAboutItemText = QStringLiteral("&sqbxview에 대하여");

// Where the notice sits: top-most, 170 pixels left of the screen's right
// edge and 20 below its top, 150 by 45 pixels with its caption and frame.
constexpr int kShownWidth = 150;
constexpr int kHeight = 45;
constexpr int kRightOffset = 170;
constexpr int kTop = 20;
// While hidden the window is 230 pixels wide; it shows again at 150.
constexpr int kHiddenWidth = 230;

// Static 1000 in dialog units.
constexpr int kNoticeLeft = 1, kNoticeTop = 5, kNoticeWidth = 97, kNoticeHeight = 8;

int screenWidth() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

} // namespace

CallWaitingDialog::CallWaitingDialog(QWidget* parent) : QDialog(parent) {
    // A caption without the system-menu box; a tool window that stays on top.
    setWindowFlags(Qt::Dialog | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QString::fromUtf8(facts::kNotifierTitle.data(), qsizetype(facts::kNotifierTitle.size())));
    setWindowIcon(mainIcon());
    setFont(dialogFont());
    setAutoFillBackground(true);
    buildControls();
    addAboutItem();
}

QRect CallWaitingDialog::shownGeometry(int screenWidthPixels) {
    return QRect(screenWidthPixels - kRightOffset, kTop, kShownWidth, kHeight);
}

void CallWaitingDialog::buildControls() {
    notice_ = new QLabel(kNoticeText, this);
    platform::qt::placeAt(notice_, platform::qt::DialogUnits(platform::qt::DialogFont::DotumChe9), kNoticeLeft,
                          kNoticeTop, kNoticeWidth, kNoticeHeight);

    // The default button and the cancel button are never seen; they carry
    // the commands 1001 and 2 (and Enter and Esc).
    toggleButton_ = new QPushButton(QStringLiteral("OK"), this);
    toggleButton_->setDefault(true);
    toggleButton_->hide();
    connect(toggleButton_, &QPushButton::clicked, this, &CallWaitingDialog::toggle);

    endButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    endButton_->hide();
    connect(endButton_, &QPushButton::clicked, this, &CallWaitingDialog::end);
}

// Linux captions have no system menu to extend: the About item is the
// window's context menu, after the separator that would follow the standard
// items.
void CallWaitingDialog::addAboutItem() {
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    auto* about = new QAction(kAboutItemText, this);
    connect(about, &QAction::triggered, this, &CallWaitingDialog::showAbout);
    addAction(separator);
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void CallWaitingDialog::start() {
    hide();
    showNoticeTopRight();
}

void CallWaitingDialog::toggle() {
    if (showOnNextToggle_)
        showNoticeTopRight();
    else
        hideNotice();
    showOnNextToggle_ = !showOnNextToggle_;
}

void CallWaitingDialog::hideNotice() {
    placeOuter(QRect(frameGeometry().topLeft(), QSize(kHiddenWidth, kHeight)));
    hide();
}

void CallWaitingDialog::showNoticeTopRight() {
    placeOuter(shownGeometry(screenWidth()));
    show();
    // The frame is known once the window is shown: fit again to it.
    placeOuter(shownGeometry(screenWidth()));
    raise();
}

// The sizes are those of the whole window, caption and frame included; the
// client area is what is left inside the frame.
void CallWaitingDialog::placeOuter(const QRect& outer) {
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    setGeometry(outer.marginsRemoved(margins));
}

void CallWaitingDialog::showAbout() {
    AboutDialog about(this);
    about.exec();
}

void CallWaitingDialog::keyPressEvent(QKeyEvent* event) {
    // The buttons are hidden, so the dialog presses them itself.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        toggleButton_->click();
        return;
    case Qt::Key_Escape:
        endButton_->click();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CallWaitingDialog::end() {
    // Ending closes the window, and a close ends: once is enough.
    if (ending_)
        return;
    ending_ = true;
    done(kEndCommand);
}

// Closing the window is the same as Cancel: the program ends.
void CallWaitingDialog::closeEvent(QCloseEvent* event) {
    event->accept();
    end();
}

} // namespace lumitra::sqbxview
