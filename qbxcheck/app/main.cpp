// qbxcheck: the installation checker. It runs its one dialog and ends when
// the dialog closes.

#include "main_dialog.h"

#include "lumitra/platform/qt/dialog_template.h"
#include "lumitra/platform/qt/window.h"

#include <QApplication>

int main(int argc, char** argv) {
    namespace qt = lumitra::platform::qt;
    const bool userChoseStyle = qt::styleChosenByUser(argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qbxcheck"));
    qt::applyClassicLook(userChoseStyle);
    qt::installWindowPublisher();

    lumitra::qbxcheck::MainDialog dialog;
    dialog.exec();
    return 0;
}
