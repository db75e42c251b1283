// wload30d: the firmware upgrade program of the Lumitra terminal. One copy
// at a time; its whole user interface is the upgrade dialog, which ends the
// program when it closes.

#include <QApplication>

#include <string>

#include "lumitra/platform/qt/dialog_template.h"
#include "lumitra/platform/qt/window.h"
#include "lumitra/platform/windows.h"
#include "lumitra/wload30d/string_table.h"
#include "upgrade_dialog.h"

namespace {

// The program's command line as one text, as the system hands it over.
std::string commandLineText(int argc, char** argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            text += ' ';
        text += argv[i];
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    using namespace lumitra;
    const bool userChoseStyle = platform::qt::styleChosenByUser(argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("wload30d"));
    platform::qt::applyClassicLook(userChoseStyle);
    platform::qt::installWindowPublisher();

    if (platform::findWindow(wload30d::kProgramTitle))
        return 0;
    const auto claim = platform::InstanceClaim::tryClaim(wload30d::kProgramTitle);
    if (!claim)
        return 0;

    wload30d::UpgradeDialog dialog(commandLineText(argc, argv));
    if (!dialog.probe())
        return 0;
    if (!dialog.initialise())
        return 0;
    dialog.exec();
    return 0;
}
