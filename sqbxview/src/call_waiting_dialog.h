#pragma once
// The notifier's one window, dialog 102 "LumitraCallWaiting": a small black
// caption window with a green notice that a call is waiting. The link agent
// finds it by title and sends it command 1001 to hide or show it and command
// 2 to end the program.

#include <QDialog>
#include <QRect>

class QLabel;
class QPushButton;

namespace lumitra::sqbxview {

class CallWaitingDialog : public QDialog {
    Q_OBJECT
public:
    explicit CallWaitingDialog(QWidget* parent = nullptr);

    // Start-up: hidden first, then shown top-most at the upper right corner
    // without taking the focus.
    void start();

    // The outer geometry (frame included) the notice takes when shown, on a
    // screen `screenWidth` pixels wide.
    static QRect shownGeometry(int screenWidth);

    // The toggle flag: true when the next command 1001 shows the window.
    bool showsOnNextToggle() const { return showOnNextToggle_; }

    QLabel* notice() const { return notice_; }
    QPushButton* toggleButton() const { return toggleButton_; }
    QPushButton* endButton() const { return endButton_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void addAboutItem();
    void toggle();
    void hideNotice();
    void showNoticeTopRight();
    void placeOuter(const QRect& outer);
    void showAbout();
    void end();

    QLabel* notice_ = nullptr;
    QPushButton* toggleButton_ = nullptr;
    QPushButton* endButton_ = nullptr;
    bool showOnNextToggle_ = false;
    bool ending_ = false;
};

} // namespace lumitra::sqbxview
