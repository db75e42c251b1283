#pragma once
// The logo window: the "LOGO" picture stretched over the whole screen,
// behind the installer's dialogs for the whole installation.

#include <QDialog>
#include <QImage>

namespace lumitra::setup {

class LogoWindow : public QDialog {
    Q_OBJECT
public:
    explicit LogoWindow(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void coverScreen();
    QImage logo_;
};

} // namespace lumitra::setup
