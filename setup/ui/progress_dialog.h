#pragma once
// The progress dialog: the names of the file being read and written, the
// percentage, the status line of the group registration, the 중단 button and
// the painted progress bar. It places itself at 50, 50 and is shown without
// taking the keyboard.

#include <QDialog>

#include <string_view>

class QLabel;

namespace lumitra::setup {

class ProgressDialog : public QDialog {
    Q_OBJECT
public:
    // `cancelRequested` is set by 중단 (or Escape, or the close box).
    ProgressDialog(bool& cancelRequested, QWidget* parent = nullptr);

    void showNames(std::string_view source, std::string_view destination);
    // Shows the percentage of the copied-file count and repaints the bar at once.
    void showProgress(int copiedFiles);
    void showStatus(std::string_view status);

    int copiedFiles() const { return copiedFiles_; }

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool& cancelRequested_;
    int copiedFiles_ = 0;
    QLabel* source_;
    QLabel* destination_;
    QLabel* percentage_;
    QLabel* status_;
};

} // namespace lumitra::setup
