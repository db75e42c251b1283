// Renders the installer's windows into PNG files for the documentation: the
// logo window, the directory dialog, the progress dialog half-way through
// the copy, the completion box, and the whole screen as it stands at the
// end. Runs without a display (Qt offscreen) in the environment that
// LUMITRA_ROOT names.
//
//   setup_screenshots OUTPUT_DIRECTORY

#include "directory_dialog.h"
#include "logo_window.h"
#include "progress_dialog.h"

#include "lumitra/platform/environment.h"
#include "lumitra/platform/qt/dialog_template.h"
#include "lumitra/platform/qt/messagebox.h"
#include "lumitra/setup/program_group.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

using namespace lumitra;
using namespace lumitra::setup;

QString outputDirectory;

bool save(const QPixmap& picture, const char* name) {
    const QString path = QDir(outputDirectory).filePath(QString::fromLatin1(name));
    if (!picture.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

bool exposed(QWidget* window) {
    if (QTest::qWaitForWindowExposed(window))
        return true;
    std::fprintf(stderr, "a window did not show\n");
    return false;
}

// Shows the completion box and takes its picture and place before closing it.
QPixmap completionBox(QWidget* parent, QPoint* place) {
    QPixmap picture;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box && exposed(box)) {
            picture = box->grab();
            *place = box->frameGeometry().topLeft();
        }
        if (box)
            box->close();
    });
    platform::qt::messageBox(parent, QString::fromUtf8("프로그램 설치가 완료되었습니다."), QStringLiteral("SETUP"));
    return picture;
}

} // namespace

int main(int argc, char** argv) {
    const bool userChoseStyle = platform::qt::styleChosenByUser(argc, argv);
    QApplication application(argc, argv);
    platform::qt::applyClassicLook(userChoseStyle);
    if (argc < 2) {
        std::fprintf(stderr, "usage: setup_screenshots OUTPUT_DIRECTORY\n");
        return 2;
    }
    outputDirectory = QString::fromLocal8Bit(argv[1]);
    bool ok = true;

    LogoWindow logo;
    logo.showMaximized();
    ok &= exposed(&logo);
    QPixmap screen = logo.grab();
    ok &= save(screen, "setup-logo.png");

    {
        DirectoryDialog directory(platform::Environment::current(), &logo);
        directory.show();
        ok &= exposed(&directory);
        ok &= save(directory.grab(), "setup-directory.png");
    }

    bool cancelRequested = false;
    ProgressDialog progress(cancelRequested, &logo);
    progress.show();
    ok &= exposed(&progress);
    progress.showNames("WLOAD30D.EXE", "WLOAD30D.EXE");
    progress.showProgress(3);
    ok &= save(progress.grab(), "setup-progress.png");

    progress.showNames("README.TXT", "README.TXT");
    progress.showProgress(6);
    progress.showStatus(kRegisteredStatus);
    QPoint boxPlace;
    QPixmap box = completionBox(&progress, &boxPlace);
    ok &= !box.isNull() && save(box, "setup-completed.png");

    // The screen at the end: the logo, the progress dialog at its place and
    // the box over it.
    QPainter painter(&screen);
    painter.drawPixmap(progress.geometry().topLeft() - logo.geometry().topLeft(), progress.grab());
    if (!box.isNull())
        painter.drawPixmap(boxPlace - logo.geometry().topLeft(), box);
    painter.end();
    ok &= save(screen, "setup-screen.png");
    return ok ? 0 : 1;
}
