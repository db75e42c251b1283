// fpanel: the front-panel manager of the Lumitra terminal. One copy at a
// time; it lives in the notification area with a replica of the terminal's
// lamps and starts the other tools.

#include "lumitra/facts/windows.h"
#include "lumitra/fpanel/panel_ids.h"
#include "lumitra/platform/qt/dialog_template.h"
#include "lumitra/platform/qt/window.h"
#include "lumitra/platform/windows.h"
#include "panel_program.h"

#include <QApplication>
#include <QPalette>

namespace {

// Every dialog of the program: black, with the panel's green text.
void setDialogColours(QApplication& application) {
    QPalette colours = QApplication::palette();
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::WindowText, QColor(0, 255, 51));
    application.setPalette(colours);
}

} // namespace

int main(int argc, char** argv) {
    using namespace lumitra;
    const bool userChoseStyle = platform::qt::styleChosenByUser(argc, argv);
    QApplication application(argc, argv);
    platform::qt::applyClassicLook(userChoseStyle);
    QApplication::setApplicationName(QStringLiteral("fpanel"));
    // The panel hides and shows; only its own end ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::qt::installWindowPublisher();

    if (platform::findWindow(facts::kPanelTitle))
        return 0;
    const auto claim = platform::InstanceClaim::tryClaim(facts::kPanelTitle);
    if (!claim)
        return 0;

    setDialogColours(application);
    fpanel::PanelProgram program;
    return program.run();
}
