/*
 * Builds the connection's status dialog and runs its channel changes. A button request is checked
 * and started by ChannelState::begin, then lands when the single-shot timer calls landChange,
 * which completes the state and updates the count label. With no change delay the timer never
 * starts, so a begun change stays pending and the shown count never moves. Hanging up, by button
 * or by closing the window, emits hungUp once and ends the dialog with kHangUpId.
 */
#include "status_window.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace dialup {

namespace {

struct Texts {
    QString device, deviceType, channels, add, drop, hangUp;
};

// English texts when the connection asks for them, Korean otherwise; the values follow the order
// of the fields in Texts.
Texts textsFor(bool english) {
    if (english)
        return {QStringLiteral("Device:"), QStringLiteral("Device type:"), QStringLiteral("Channels:"),
                QStringLiteral("Add channel"), QStringLiteral("Drop channel"), QStringLiteral("Disconnect")};
    return {QStringLiteral("장치:"), QStringLiteral("장치 종류:"), QStringLiteral("채널 수:"),
            QStringLiteral("채널 추가"), QStringLiteral("채널 끊기"), QStringLiteral("연결 끊기")};
}

} // namespace

QString StatusWindow::titleFor(const ConnectCommand& connection) {
    QString entry = QString::fromStdString(connection.entryName);
    // For entry "회사" this gives "회사에 연결됨" in Korean and "Connected to 회사" in English.
    return connection.english ? QStringLiteral("Connected to ") + entry : entry + QStringLiteral("에 연결됨");
}

StatusWindow::StatusWindow(const ConnectCommand& connection, QWidget* parent)
    : QDialog(parent), channels_(connection.channels), changeDelay_(connection.changeDelay) {
    setWindowTitle(titleFor(connection));
    buildControls(connection);
    changeTimer_ = new QTimer(this);
    changeTimer_->setSingleShot(true);
    connect(changeTimer_, &QTimer::timeout, this, &StatusWindow::landChange);
}

void StatusWindow::buildControls(const ConnectCommand& connection) {
    Texts texts = textsFor(connection.english);
    // Starts at the count the connection was made with; only landChange updates it, not the start
    // of a request.
    channelCount_ = new QLabel(QString::number(channels_.channels()), this);
    addButton_ = new QPushButton(texts.add, this);
    dropButton_ = new QPushButton(texts.drop, this);
    hangUpButton_ = new QPushButton(texts.hangUp, this);
    connect(addButton_, &QPushButton::clicked, this, [this] { request(ChannelRequest::Add); });
    connect(dropButton_, &QPushButton::clicked, this, [this] { request(ChannelRequest::Drop); });
    connect(hangUpButton_, &QPushButton::clicked, this, &StatusWindow::hangUp);

    auto* facts = new QFormLayout;
    facts->addRow(texts.device, new QLabel(QString::fromStdString(connection.deviceName), this));
    facts->addRow(texts.deviceType, new QLabel(QString::fromStdString(connection.deviceType), this));
    facts->addRow(texts.channels, channelCount_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton_);
    buttons->addWidget(dropButton_);
    buttons->addStretch(1);
    buttons->addWidget(hangUpButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(facts);
    layout->addLayout(buttons);
}

// A request that does not apply (a third channel, the last channel, a change
// already under way) is ignored, as the button of a real status window would
// be greyed.
void StatusWindow::request(ChannelRequest request) {
    if (!channels_.begin(request))
        return;
    // A zero delay still goes through the timer, so the change lands on a later pass of the event
    // loop rather than inside this call.
    if (changeDelay_)
        changeTimer_->start(*changeDelay_);
}

void StatusWindow::landChange() {
    channels_.complete();
    channelCount_->setText(QString::number(channels_.channels()));
}

void StatusWindow::hangUp() {
    if (hungUp_)
        return;
    hungUp_ = true;
    emit hungUp();
    done(kHangUpId);
}

void StatusWindow::closeEvent(QCloseEvent* event) {
    // The close is accepted and turned into a hang-up, so closing the window ends the connection
    // just as button 2 does.
    event->accept();
    hangUp();
}

} // namespace dialup
