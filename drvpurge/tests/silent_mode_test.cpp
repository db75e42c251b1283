// Silent mode in this process: only here can the dialog be given a mouse
// movement. The removal runs on the first movement over the dialog itself,
// removes the QBX320D and the QBX330DX, asks nothing and closes with Cancel.

#include "main_dialog.h"
#include "remover_test_support.h"

#include "lumitra/platform/environment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>

namespace lumitra::drvpurge {
namespace {

namespace fs = std::filesystem;
using testing::footprintComplete;
using testing::footprintGone;
using testing::lumienv;

class RemoverSilentMode : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "drvpurge_dialog_tests";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
    }
    static void TearDownTestSuite() { application_.reset(); }

    void SetUp() override {
        lumienv({"init"});
        lumienv({"install-dialup"});
        lumienv({"install-driver", "QBX310D", "--pnp", "--manual"});
        lumienv({"install-driver", "QBX320D", "--pnp", "--manual", "--old"});
        lumienv({"install-driver", "QBX330DX", "--pnp", "--manual", "--old"});
        // Any box the dialog opens is noted and closed, so a question can
        // never hold the test.
        QObject::connect(&watch_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes_.push_back(box->text().toStdString());
                box->done(QMessageBox::Ok);
            }
        });
        watch_.start(5);
    }

    // A point of the dialog's client area with no control on it.
    static QPoint emptyPoint(const QWidget& dialog) {
        for (int y = 1; y < dialog.height(); ++y)
            for (int x = 1; x < dialog.width(); ++x)
                if (!dialog.childAt(x, y))
                    return {x, y};
        return {};
    }

    static std::unique_ptr<QApplication> application_;
    QTimer watch_;
    std::vector<std::string> boxes_;
};

std::unique_ptr<QApplication> RemoverSilentMode::application_;

TEST_F(RemoverSilentMode, TheFirstMovementOverTheDialogRemovesTheQbx320dAndQbx330dxWithoutAsking) {
    // The panel's program may well be running: silent mode says nothing of it.
    const fs::path panel = testing::hostPath("C:\\WINDOWS\\SYSTEM\\FPANEL.EXE");
    fs::remove(panel);
    fs::create_directories(panel / "running");

    MainDialog dialog(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* radio = dialog.findChild<QRadioButton*>();
    ASSERT_TRUE(radio);
    QTest::mouseMove(radio, radio->rect().center());
    QApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible()) << "a movement over a control is the control's";
    EXPECT_TRUE(footprintComplete("QBX320D"));

    QTest::mouseMove(&dialog, emptyPoint(dialog));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    EXPECT_TRUE(fs::is_directory(panel / "running"));
    fs::remove_all(panel);
    EXPECT_TRUE(footprintGone("QBX320D"));
    EXPECT_TRUE(footprintGone("QBX330DX"));
    EXPECT_TRUE(footprintComplete("QBX310D"));
    EXPECT_FALSE(fs::exists(platform::Environment::current().root() / "restart-requests"));
}

TEST_F(RemoverSilentMode, RunsOnceOnly) {
    MainDialog dialog(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseMove(&dialog, emptyPoint(dialog));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }));
    lumienv({"install-driver", "QBX320D", "--pnp", "--manual"});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseMove(&dialog, emptyPoint(dialog) + QPoint(1, 0));
    QApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(footprintComplete("QBX320D")) << "the second movement removes nothing";
}

TEST_F(RemoverSilentMode, WithoutSilentModeAMovementDoesNothing) {
    MainDialog dialog(false);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseMove(&dialog, emptyPoint(dialog));
    QApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(footprintComplete("QBX320D"));
    EXPECT_TRUE(boxes_.empty());
}

} // namespace
} // namespace lumitra::drvpurge
