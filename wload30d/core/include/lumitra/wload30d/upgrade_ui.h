#pragma once
// What the upgrade's work needs of the dialog that shows it: log lines, the
// progress bar and its percentage text, the 실행 and 재실행 buttons, a
// repaint while the dialog's thread is busy, the model buttons, the mouse
// cursor and message boxes. The dialog implements it; tests and a command
// line implement it without widgets.

#include <string_view>

namespace lumitra::wload30d {

enum class MessageIcon { None, Exclamation, Stop };

class UpgradeUi {
public:
    virtual ~UpgradeUi() = default;
    // Appends a line to the log, keeping the last lines in view.
    virtual void logLine(std::string_view text) = 0;
    // The progress bar, 0 ... 100.
    virtual void setProgress(int value) = 0;
    // One step on the progress bar (the FTP update's activity indicator).
    virtual void stepProgress() = 0;
    // The percentage text beside the progress bar ("( 42%)").
    virtual void setPercentText(std::string_view text) = 0;
    virtual void showPercentText() = 0;
    virtual void setRunEnabled(bool enabled) = 0;
    virtual void setRerunEnabled(bool enabled) = 0;
    // Paints the dialog now: its thread does not return to its loop until
    // the work ends.
    virtual void repaint() = 0;
    // Checks the radio button of a model 1 ... 5.
    virtual void checkModelButton(int model) = 0;
    virtual void showWaitCursor() = 0;
    virtual void showArrowCursor() = 0;
    // A message box with an OK button; `owned` puts it over the dialog,
    // otherwise it has no owner.
    virtual void showMessage(std::string_view caption, std::string_view text, MessageIcon icon, bool owned) = 0;
    // The last question before an upgrade (Yes and No, stop icon): true
    // only for Yes.
    virtual bool confirmUpgrade(std::string_view text) = 0;
    // A block was accepted; `blockCount` blocks are in so far. A display
    // that counts blocks or measures the rate listens here.
    virtual void blockAccepted(int blockCount) { (void)blockCount; }
    // Whether the user asked to stop. Asked before each block: a stop ends
    // the transfer with the failure report, the terminal left in its
    // loader for 재실행.
    virtual bool stopRequested() { return false; }
};

// Brings the arrow cursor back on every way out of a handler.
class ArrowCursorOnExit {
public:
    explicit ArrowCursorOnExit(UpgradeUi& ui) : ui_(ui) {}
    ~ArrowCursorOnExit() { ui_.showArrowCursor(); }
    ArrowCursorOnExit(const ArrowCursorOnExit&) = delete;
    ArrowCursorOnExit& operator=(const ArrowCursorOnExit&) = delete;

private:
    UpgradeUi& ui_;
};

} // namespace lumitra::wload30d
