// drvpurge: the driver remover. It runs its one dialog and ends when the
// dialog closes. Any argument starts it in silent mode.

#include "main_dialog.h"

#include "lumitra/platform/qt/dialog_template.h"
#include "lumitra/platform/qt/window.h"

#include <QApplication>

int main(int argc, char** argv) {
    namespace qt = lumitra::platform::qt;
    const bool userChoseStyle = qt::styleChosenByUser(argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("drvpurge"));
    qt::applyClassicLook(userChoseStyle);
    qt::installWindowPublisher();

    // The arguments left once Qt has taken its own.
    const bool silent = QCoreApplication::arguments().size() > 1;
    lumitra::drvpurge::MainDialog dialog(silent);
    dialog.exec();
    return 0;
}
