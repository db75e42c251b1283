/*
 * Runs the installation as one straight sequence. It sets the grey dialog colours, maximises the
 * logo window behind everything, and runs the directory dialog in its own event loop. Only when
 * that dialog is confirmed does it run the copy loop under a progress dialog and register the
 * program group. ProgressWindows is the CopyObserver the copy loop calls back into: it sends
 * questions and failures to message boxes over the progress dialog. The copy state and the
 * progress dialog share cancelRequested.
 */
#include "installer.h"

#include "directory_dialog.h"
#include "logo_window.h"
#include "progress_dialog.h"
#include "texts.h"

#include "lumitra/facts/windows.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/process.h"
#include "lumitra/platform/qt/messagebox.h"
#include "lumitra/platform/windows.h"
#include "lumitra/setup/copying.h"
#include "lumitra/setup/installation.h"
#include "lumitra/setup/program_group.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPalette>

#include <memory>

namespace lumitra::setup {

namespace {

namespace qt = platform::qt;

// Every dialog and message box of the installer: grey background, black text.
void applyDialogColours() {
    // The colours are set on the application palette before any window exists, so every later
    // widget inherits them.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    palette.setColor(QPalette::WindowText, Qt::black);
    QApplication::setPalette(palette);
}

// Every installer message shares the setup message title, and callers choose only the buttons and
// icon.
int showMessage(QWidget* parent, const QString& message, qt::MessageBoxStyle style = {}) {
    return qt::messageBox(parent, message, text::q(facts::kSetupMessageTitle), style);
}

// The copy loop's questions and progress, shown over the progress dialog.
class ProgressWindows : public CopyObserver {
public:
    explicit ProgressWindows(ProgressDialog& dialog) : dialog_(dialog) {}

    // The copy loop holds the thread, so this call is what lets clicks on 중단 reach
    // ProgressDialog::reject and lets the dialog repaint.
    void drainMessages() override {
        // Everything pending now, including requests other programs queued.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    bool confirmCancel() override {
        // Only Yes confirms the stop.
        return showMessage(&dialog_, text::q(text::kConfirmStop),
                           {qt::MessageButtons::YesNo, qt::MessageIcon::Question}) == platform::kIdYes;
    }
    void showAborted() override { showMessage(&dialog_, text::q(text::kAborted)); }
    void showNames(std::string_view source, std::string_view destination) override {
        dialog_.showNames(source, destination);
    }
    bool askForAnotherDiskette() override {
        return showMessage(&dialog_, text::q(text::kNoFile), {qt::MessageButtons::OkCancel, qt::MessageIcon::None}) ==
               platform::kIdOk;
    }
    void reportCopyFailure(std::string_view name, std::string_view reason) override {
        QString message = text::q(text::kCannotCopy);
        // Each replace takes the first remaining %s, so the name fills the first slot and the
        // reason fills the second.
        message.replace(message.indexOf(QStringLiteral("%s")), 2, text::q(name));
        message.replace(message.indexOf(QStringLiteral("%s")), 2, text::q(reason));
        showMessage(&dialog_, message, {qt::MessageButtons::Ok, qt::MessageIcon::Exclamation});
    }
    void showProgress(int copiedFiles) override { dialog_.showProgress(copiedFiles); }

private:
    ProgressDialog& dialog_;
};

// Copies the files and registers the group under the progress dialog.
void copyAndRegister(const platform::Environment& environment, const std::string& sourceDirectory,
                     const std::string& installDirectory) {
    CopyState state;
    // The dialog holds state.cancelRequested by reference. Declaring state first means it is
    // destroyed after the dialog.
    auto progress = std::make_unique<ProgressDialog>(state.cancelRequested);
    progress->show();
    ProgressWindows windows(*progress);
    copyAllFiles(environment, sourceDirectory, installDirectory, state, windows);
    // If cancelRequested is still set after the loop, registration and the completion message are
    // both skipped.
    if (!state.cancelRequested) {
        // Registration status lines appear in the dialog's status label as they arrive. The
        // completion message needs registration to succeed.
        bool registered = registerProgramGroup(sendToProgramManager, platform::kSystemDirectory, installDirectory,
                                               [&](std::string_view status) { progress->showStatus(status); });
        if (registered)
            showMessage(progress.get(), text::q(text::kCompleted));
    }
}

} // namespace

int runInstaller(const platform::Environment& environment) {
    applyDialogColours();
    // Files are copied from the directory that holds the running program.
    const std::string sourceDirectory = directoryOfModule(platform::modulePath());
    platform::debugOutput("setup: installing from " + sourceDirectory + "\n");

    auto logo = std::make_unique<LogoWindow>();
    logo->showMaximized();

    std::string installDirectory;
    bool confirmed = false;
    {
        DirectoryDialog directory(environment, logo.get());
        confirmed = directory.exec() == QDialog::Accepted;
        // The value is read even after a cancel. The dialog is destroyed at the end of this block,
        // before any copying starts.
        installDirectory = directory.installDirectory();
    }
    if (confirmed)
        copyAndRegister(environment, sourceDirectory, installDirectory);
    return 0;
}

} // namespace lumitra::setup
