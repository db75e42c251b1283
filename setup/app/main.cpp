// setup: the installer of the Lumitra ISDN companion programs. It copies the
// tools from the directory it was started from into the install directory
// and registers their program group with Program Manager.

#include "installer.h"

#include "lumitra/platform/environment.h"
#include "lumitra/platform/qt/dialog_template.h"
#include "lumitra/platform/qt/window.h"

#include <QApplication>

int main(int argc, char** argv) {
    const bool userChoseStyle = lumitra::platform::qt::styleChosenByUser(argc, argv);
    QApplication application(argc, argv);
    lumitra::platform::qt::applyClassicLook(userChoseStyle);
    lumitra::platform::qt::installWindowPublisher();
    application.setQuitOnLastWindowClosed(false);
    return lumitra::setup::runInstaller(lumitra::platform::Environment::current());
}
