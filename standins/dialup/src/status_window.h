#pragma once
// The status window of an active connection, as dial-up networking shows it:
// titled "ENTRY에 연결됨" (or "Connected to ENTRY"), with the channel count in
// control 1022 and the buttons 1019 (add a channel) and 1020 (drop a
// channel). A change lands after the connection's change delay, or never.
// Hanging up (button 2, or closing the window) ends the connection.

#include "channel_state.h"
#include "command_line.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace dialup {

inline constexpr int kAddChannelId = 1019;
inline constexpr int kDropChannelId = 1020;
inline constexpr int kChannelCountId = 1022;
inline constexpr int kHangUpId = 2;

class StatusWindow : public QDialog {
    Q_OBJECT
public:
    explicit StatusWindow(const ConnectCommand& connection, QWidget* parent = nullptr);

    static QString titleFor(const ConnectCommand& connection);

    QPushButton* addButton() const { return addButton_; }
    QPushButton* dropButton() const { return dropButton_; }
    QPushButton* hangUpButton() const { return hangUpButton_; }
    QLabel* channelCount() const { return channelCount_; }

signals:
    void hungUp();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls(const ConnectCommand& connection);
    void request(ChannelRequest request);
    void landChange();
    void hangUp();

    ChannelState channels_;
    std::optional<std::chrono::milliseconds> changeDelay_;
    QLabel* channelCount_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* dropButton_ = nullptr;
    QPushButton* hangUpButton_ = nullptr;
    QTimer* changeTimer_ = nullptr;
    bool hungUp_ = false;
};

} // namespace dialup
