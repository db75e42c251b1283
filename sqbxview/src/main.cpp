// sqbxview: the call-waiting notifier. One window, "LumitraCallWaiting",
// that the link agent shows and hides with command 1001 and ends with
// command 2.
//
// The window starts shown: the notifier is started because a call is
// waiting. The agent's command 1001 only toggles, so a launcher that wants
// the notifier to wait hidden sends one command 1001 after starting it.

#include "call_waiting_dialog.h"
#include "dialog_look.h"
#include "notifier_publishing.h"

#include "lumitra/platform/qt/dialog_template.h"

#include <QApplication>

int main(int argc, char** argv) {
    const bool userChoseStyle = lumitra::platform::qt::styleChosenByUser(argc, argv);
    QApplication application(argc, argv);
    lumitra::platform::qt::applyClassicLook(userChoseStyle);
    // The window hides and shows many times; only command 2 ends the program.
    application.setQuitOnLastWindowClosed(false);
    lumitra::sqbxview::applyDialogColours();

    lumitra::sqbxview::CallWaitingDialog dialog;
    lumitra::sqbxview::publishNotifier(dialog);
    QObject::connect(&dialog, &QDialog::finished, &application, [] { QApplication::quit(); });
    dialog.start();
    return application.exec();
}
