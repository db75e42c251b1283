// The installer's windows in this process: the painted progress bar, the
// 중단 request, the directory dialog's place and check, the logo window.

#include "control_ids.h"
#include "directory_dialog.h"
#include "logo_window.h"
#include "progress_dialog.h"

#include "lumitra/platform/environment.h"
#include "lumitra/platform/qt/window.h"
#include "lumitra/platform/windows.h"
#include "lumitra/setup/installation.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace fs = std::filesystem;
using namespace lumitra;
using namespace lumitra::setup;

namespace {

// The fixture shares one QApplication across every test of the suite, because Qt widgets need an
// application object before any of them is built; it is made before the first test and destroyed
// after the last.
class SetupDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // argc and argv are static because QApplication keeps references to them for its whole
        // lifetime, which outlasts SetUpTestSuite.
        static int argc = 1;
        static char name[] = "setup_dialog_tests";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
    }
    // Resetting here destroys the application only after every dialog of the suite has gone out of
    // scope inside its test.
    static void TearDownTestSuite() { application_.reset(); }

    static std::unique_ptr<QApplication> application_;
};

std::unique_ptr<QApplication> SetupDialogs::application_;

// The pixels of one row of the bar's inside that are painted in a colour.
int pixelsInRow(const QImage& image, int y, QColor colour) {
    // Counting starts one pixel right of kLeft and stops before kRight - 1, so both outline
    // columns are left out; the test below expects blue and white together to fill this span as
    // 268 pixels.
    int count = 0;
    for (int x = ProgressBar::kLeft + 1; x < ProgressBar::kRight - 1; ++x)
        if (image.pixelColor(x, y) == colour)
            ++count;
    return count;
}

TEST_F(SetupDialogs, TheProgressBarIsPaintedBlueOverWhiteInsideItsOutline) {
    bool cancelRequested = false;
    ProgressDialog dialog(cancelRequested);
    // Publishing the dialog lets platform::findWindow and controlText reach it by its title, the
    // same way the process tests reach the installer's windows.
    platform::qt::publishWindow(&dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto window = platform::findWindow("Lumitra ISDN 보조프로그램 설치");
    ASSERT_TRUE(window);

    // Each width is 268 * count / 6 rounded down: for example step 1 gives 44.67, so 44 blue and
    // 224 white, and step 3 gives 134, shown as "50%".
    const int widths[] = {0, 44, 89, 134, 178, 223, 268};
    const char* percentages[] = {"0%", "16%", "33%", "50%", "66%", "83%", "100%"};
    for (int count = 0; count <= 6; ++count) {
        dialog.showProgress(count);
        QImage painted = dialog.grab().toImage();
        // The three rows are just under the top outline, one further in, and just above the bottom
        // outline, so the fill must cover the whole height of the inside.
        for (int y : {ProgressBar::kTop + 1, ProgressBar::kTop + 12, ProgressBar::kBottom - 2}) {
            EXPECT_EQ(pixelsInRow(painted, y, QColor(0, 0, 255)), widths[count]) << count;
            EXPECT_EQ(pixelsInRow(painted, y, Qt::white), 268 - widths[count]) << count;
        }
        // At count 0 there is no blue column, so the check of the last blue column, kLeft + width,
        // runs only from step 1; at step 6 it is kLeft + 268, the last inside column.
        if (count > 0) {
            EXPECT_EQ(painted.pixelColor(ProgressBar::kLeft + widths[count], 110), QColor(0, 0, 255));
        }
        // The outline is one black pixel: columns kLeft and kRight - 1, rows kTop and kBottom - 1,
        // while row kBottom lies outside it.
        EXPECT_EQ(painted.pixelColor(ProgressBar::kLeft, 110), QColor(Qt::black));
        EXPECT_EQ(painted.pixelColor(ProgressBar::kRight - 1, 110), QColor(Qt::black));
        EXPECT_EQ(painted.pixelColor(100, ProgressBar::kTop), QColor(Qt::black));
        EXPECT_EQ(painted.pixelColor(100, ProgressBar::kBottom - 1), QColor(Qt::black));
        EXPECT_NE(painted.pixelColor(100, ProgressBar::kBottom), QColor(Qt::black));
        EXPECT_EQ(platform::controlText(*window, {0, control::kPercentage}), percentages[count]);
    }
}

TEST_F(SetupDialogs, StopOnlyRequestsTheCancelAndTheDialogSitsAt50And50) {
    bool cancelRequested = false;
    ProgressDialog dialog(cancelRequested);
    platform::qt::publishWindow(&dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.frameGeometry().topLeft(), QPoint(50, 50));
    auto window = platform::findWindow("Lumitra ISDN 보조프로그램 설치");
    ASSERT_TRUE(window);
    EXPECT_EQ(platform::sendCommand(*window, control::kStop), platform::WindowError::None);
    EXPECT_TRUE(cancelRequested);
    EXPECT_TRUE(dialog.isVisible());
    // The flag is cleared so that the Escape check shows that the key sets it on its own.
    cancelRequested = false;
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(cancelRequested);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(SetupDialogs, TheDirectoryDialogSitsAboveCentreWithItsDirectoryHidden) {
    DirectoryDialog dialog(platform::Environment::current());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QSize screen = QGuiApplication::primaryScreen()->size();
    QRect frame = dialog.frameGeometry();
    // For example, a 1024x768 screen and a 400x300 frame give a top-left of (312, 184): centred,
    // then raised 50 pixels.
    EXPECT_EQ(frame.topLeft(), QPoint((screen.width() - frame.width()) / 2,
                                      (screen.height() - frame.height()) / 2 - 50));
    // The edit is hidden and disabled, yet still holds the default directory and limits input to
    // 68 characters.
    EXPECT_FALSE(dialog.directoryEdit()->isVisible());
    EXPECT_FALSE(dialog.directoryEdit()->isEnabled());
    EXPECT_EQ(dialog.directoryEdit()->text(), "C:\\SQBXISDN");
    EXPECT_EQ(dialog.directoryEdit()->maxLength(), 68);
}

TEST_F(SetupDialogs, TheDirectoryIsCheckedAsTypedAndCreatedOneLevelDeep) {
    const platform::Environment& environment = platform::Environment::current();
    // drive_d is created first so that drive D exists in the environment, which leaves only the
    // TOOLS level below it for the dialog to make.
    fs::create_directories(environment.root() / "drive_d");
    DirectoryDialog dialog(environment);
    dialog.show();
    // Each of these four entries is refused: accept leaves the dialog shown and its result not
    // Accepted.
    for (const char* beeps : {"1:\\TOOLS", "C", "z:\\tmp", "c:\\..\\.."}) {
        dialog.directoryEdit()->setText(QString::fromUtf8(beeps));
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << beeps;
        EXPECT_NE(dialog.result(), QDialog::Accepted) << beeps;
    }
    // The lower-case path with a trailing backslash is accepted and stored in upper case without
    // the backslash, as D:\TOOLS.
    dialog.directoryEdit()->setText("d:\\tools\\");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.installDirectory(), "D:\\TOOLS");
    EXPECT_TRUE(fs::is_directory(environment.root() / "drive_d" / "TOOLS"));
}

TEST_F(SetupDialogs, TheLogoCoversTheScreen) {
    LogoWindow logo;
    // The frame itself, not only the client area, must equal the full geometry of the primary
    // screen.
    logo.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&logo));
    EXPECT_EQ(logo.frameGeometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_EQ(logo.windowTitle(), "Lumitra ISDN 보조프로그램 설치");
}

} // namespace
