// Renders the notifier's windows into PNG files, for the documentation: the
// notice's client area as it shows at the upper right corner of the screen,
// and its About box.
//
//   sqbxview_screenshots OUTPUT_DIRECTORY

#include "about_dialog.h"
#include "call_waiting_dialog.h"
#include "dialog_look.h"

#include "lumitra/platform/qt/dialog_template.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <cstdio>

namespace {

bool save(QWidget* widget, const QDir& directory, const char* name) {
    const QString file = directory.filePath(QString::fromLatin1(name));
    const bool saved = widget->grab().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    using namespace lumitra;
    const bool userChoseStyle = platform::qt::styleChosenByUser(argc, argv);
    QApplication application(argc, argv);
    platform::qt::applyClassicLook(userChoseStyle);
    sqbxview::applyDialogColours();
    if (argc != 2) {
        std::fprintf(stderr, "usage: sqbxview_screenshots OUTPUT_DIRECTORY\n");
        return 2;
    }
    const QDir directory(QString::fromLocal8Bit(argv[1]));
    if (!directory.exists() && !QDir().mkpath(directory.path())) {
        std::fprintf(stderr, "no directory %s\n", argv[1]);
        return 2;
    }
    sqbxview::CallWaitingDialog notice;
    notice.start();
    QApplication::processEvents();
    bool ok = save(&notice, directory, "sqbxview-notice.png");
    sqbxview::AboutDialog about(&notice);
    about.show();
    QApplication::processEvents();
    ok = save(&about, directory, "sqbxview-about.png") && ok;
    return ok ? 0 : 1;
}
