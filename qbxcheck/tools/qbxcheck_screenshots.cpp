// Renders the installation checker into PNG files for the documentation: its
// report on a complete QBX320D installation, its report on a PC without
// TCP/IP, and the About box. Runs without a display (Qt offscreen) in the
// environment that LUMITRA_ROOT names, which it fills with lumienv (built
// beside this tool).
//
//   qbxcheck_screenshots OUTPUT_DIRECTORY

#include "about_dialog.h"
#include "main_dialog.h"

#include "lumitra/platform/qt/dialog_template.h"

#include <QApplication>
#include <QDir>
#include <QProcess>

#include <cstdio>

namespace {

QString outputDirectory;

bool save(QWidget* window, const char* name) {
    const QString path = QDir(outputDirectory).filePath(QString::fromLatin1(name));
    if (!window->grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

bool lumienv(const QStringList& arguments) {
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/lumienv"));
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    std::fprintf(stderr, "lumienv %s failed\n", qPrintable(arguments.join(QLatin1Char(' '))));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    namespace qt = lumitra::platform::qt;
    const bool userChoseStyle = qt::styleChosenByUser(argc, argv);
    QApplication application(argc, argv);
    qt::applyClassicLook(userChoseStyle);
    if (argc < 2) {
        std::fprintf(stderr, "usage: qbxcheck_screenshots OUTPUT_DIRECTORY\n");
        return 2;
    }
    outputDirectory = QString::fromLocal8Bit(argv[1]);

    bool ok = lumienv({QStringLiteral("init")}) && lumienv({QStringLiteral("install-dialup")}) &&
              lumienv({QStringLiteral("install-driver"), QStringLiteral("QBX320D"), QStringLiteral("--pnp")});
    lumitra::qbxcheck::MainDialog dialog;
    dialog.show();
    dialog.run();
    ok = save(&dialog, "qbxcheck-complete-qbx320d.png") && ok;

    ok = lumienv({QStringLiteral("reg"), QStringLiteral("delete"),
                  QStringLiteral("HKLM\\System\\CurrentControlSet\\Services\\Class\\NetTrans")}) &&
         ok;
    dialog.run();
    ok = save(&dialog, "qbxcheck-no-tcpip.png") && ok;

    lumitra::qbxcheck::AboutDialog about(&dialog);
    about.show();
    ok = save(&about, "qbxcheck-about.png") && ok;
    return ok ? 0 : 1;
}
