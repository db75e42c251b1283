#pragma once
// Dialog 102, "Lumitra ISDN 드라이버 제거": one row per model with its radio
// button and a marker shown when the model is installed, and the buttons.
// 실  행 removes the selected model, asks whether to restart Windows and
// closes. In silent mode the first mouse movement over the dialog removes the
// QBX320D and the QBX330DX without a question and closes.

#include <QDialog>

#include <array>

class QLabel;
class QRadioButton;

namespace lumitra::drvpurge {

class MainDialog : public QDialog {
public:
    explicit MainDialog(bool silent, QWidget* parent = nullptr);

    static QString title();

    int selectedIndex() const { return selected_; }
    // Whether the user asked for a restart when the dialog closed.
    bool restartWanted() const { return restartWanted_; }

    void showAbout();

protected:
    void accept() override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void createControls();
    void detectInstalledModels();
    void showMessage(int id);
    bool askQuestion(int id);

    bool silent_;
    bool silentRunStarted_ = false;
    bool restartWanted_ = false;
    int selected_ = 0;
    std::array<QRadioButton*, 5> radios_{};
    std::array<QLabel*, 5> markers_{};
};

} // namespace lumitra::drvpurge
