#pragma once
// Dialog 102, "Lumitra ISDN 설치 확인": the model check boxes, the report
// list and the buttons. 실행 runs the checks into the list and leaves the
// dialog open; 취소 and 완료 close it. Every time the dialog is shown the
// models whose port driver is installed are ticked.

#include <QDialog>

#include <array>

class QCheckBox;
class QListWidget;

namespace lumitra::qbxcheck {

class MainDialog : public QDialog {
public:
    explicit MainDialog(QWidget* parent = nullptr);

    static QString title();

    // 실행: empties the list, then writes the report of the ticked models.
    void run();
    void showAbout();

protected:
    void accept() override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void tickInstalledModels();

    QListWidget* report_ = nullptr;
    std::array<QCheckBox*, 5> modelBoxes_{};
};

} // namespace lumitra::qbxcheck
