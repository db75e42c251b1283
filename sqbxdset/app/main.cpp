// sqbxdset: the configuration program of the Lumitra terminal. One copy at a
// time; it probes the terminal, then runs its main dialog until it closes.

#include <QApplication>

#include "lumitra/platform/qt/dialog_template.h"
#include "lumitra/platform/qt/window.h"
#include "lumitra/platform/windows.h"
#include "lumitra/sqbxdset/string_table.h"
#include "main_dialog.h"
#include "session.h"

int main(int argc, char** argv) {
    using namespace lumitra;
    const bool userChoseStyle = platform::qt::styleChosenByUser(argc, argv);
    QApplication application(argc, argv);
    platform::qt::applyClassicLook(userChoseStyle);
    QApplication::setApplicationName(QStringLiteral("sqbxdset"));
    platform::qt::installWindowPublisher();

    const std::string_view title = sqbxdset::loadString(sqbxdset::text::kProgramTitle);
    if (platform::findWindow(title)) return 0;
    const auto claim = platform::InstanceClaim::tryClaim(title);
    if (!claim) return 0;

    sqbxdset::Session session;
    sqbxdset::ConfigurationDialog dialog(session);
    if (!dialog.probe()) return 0;
    dialog.initialise();
    dialog.exec();
    return 0;
}
