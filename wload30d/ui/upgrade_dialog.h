#pragma once
// The upgrade dialog (dialog 102, "Lumitra Firmware Upgrade"): the model
// buttons, the password, 실행, 종료, 재실행 and FTP 다운로드, the log and the
// progress bar. The work behind the buttons is the core's; the dialog shows
// what it reports (`UpgradeUi`) and runs it on its own thread, which stays
// busy until the work ends.

#include <QDialog>

#include <memory>
#include <string>

#include "lumitra/wload30d/upgrade_settings.h"
#include "lumitra/wload30d/upgrade_state.h"
#include "lumitra/wload30d/upgrade_ui.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace lumitra::wload30d {

class FtpUpdate;

namespace control {
inline constexpr int kLog = 1001;
inline constexpr int kRun = 1002;
inline constexpr int kRerun = 1003;
inline constexpr int kPassword = 1004;
inline constexpr int kFtpDownload = 1005;
inline constexpr int kSavePassword = 1006;
inline constexpr int kPercent = 1009;
inline constexpr int kProgress = 1013;
inline constexpr int kExit = 2;
inline constexpr int kAboutCommand = 16;
}  // namespace control

// The log keeps this many lines in view, the last ones.
inline constexpr int kLogLinesInView = 8;

class UpgradeDialog : public QDialog, public UpgradeUi {
public:
    // `commandLine`: the program's argument text; not empty starts the
    // upgrade at the first mouse movement.
    explicit UpgradeDialog(std::string commandLine, QWidget* parent = nullptr);
    ~UpgradeDialog() override;

    // Window creation: the start-up probe. False when the program is to end.
    bool probe();
    // Dialog initialisation: menu, icons, progress bar, settings, the
    // Internet session. False when the dialog is to close at once.
    bool initialise();

    UpgradeState& state() { return state_; }

    // UpgradeUi
    void logLine(std::string_view text) override;
    void setProgress(int value) override;
    void stepProgress() override;
    void setPercentText(std::string_view text) override;
    void showPercentText() override;
    void setRunEnabled(bool enabled) override;
    void setRerunEnabled(bool enabled) override;
    void repaint() override;
    void checkModelButton(int model) override;
    void showWaitCursor() override;
    void showArrowCursor() override;
    void showMessage(std::string_view caption, std::string_view text, MessageIcon icon, bool owned) override;
    bool confirmUpgrade(std::string_view text) override;

    void runUpgrade();
    void rerunUpgrade();
    void ftpDownload();
    void showAbout();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void firstShown();
    void saveSettings();
    bool handleCommand(int id);

    std::string commandLine_;
    UpgradeState state_;
    UpgradeSettings settings_;
    std::unique_ptr<FtpUpdate> ftp_;
    QButtonGroup* models_ = nullptr;
    QCheckBox* savePassword_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* run_ = nullptr;
    QPushButton* rerun_ = nullptr;
    QListWidget* log_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* percent_ = nullptr;
    int lineCount_ = 0;
    int waitCursors_ = 0;
    bool shownOnce_ = false;
    bool autoStarted_ = false;
};

} // namespace lumitra::wload30d
