// The notifier's dialogs in this process: keys, look, and the About box
// reached from the window's menu.

#include "about_dialog.h"
#include "call_waiting_dialog.h"
#include "dialog_look.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace lumitra::sqbxview {
namespace {

// One QApplication serves the whole suite: it is created before the first test and destroyed after
// the last. Each test gets its own dialog, which SetUp starts.
class NotifierDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QApplication keeps references to argc and argv, so they are static and outlive the
        // constructor call.
        static int argc = 1;
        static char name[] = "notifier_dialog_tests";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
        applyDialogColours();
    }

    static void TearDownTestSuite() { application_.reset(); }

    void SetUp() override { dialog_.start(); }

    static std::unique_ptr<QApplication> application_;
    CallWaitingDialog dialog_;
};

std::unique_ptr<QApplication> NotifierDialogTest::application_;

// Return and Enter both press the default toggle button, so the second key press shows the dialog
// again at shownGeometry for the primary screen's width. Escape must then finish the dialog
// exactly once, with result 2.
TEST_F(NotifierDialogTest, EnterTogglesAndEscapeEnds) {
    ASSERT_TRUE(dialog_.isVisible());
    QTest::keyClick(&dialog_, Qt::Key_Return);
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_TRUE(dialog_.showsOnNextToggle());
    QTest::keyClick(&dialog_, Qt::Key_Enter);
    EXPECT_TRUE(dialog_.isVisible());
    EXPECT_EQ(dialog_.frameGeometry(),
              CallWaitingDialog::shownGeometry(QApplication::primaryScreen()->size().width()));

    QSignalSpy finished(&dialog_, &QDialog::finished);
    QTest::keyClick(&dialog_, Qt::Key_Escape);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 2);
}

// shownGeometry describes the whole frame, so frameGeometry must match it exactly, while the
// client area only has to fit inside it.
TEST_F(NotifierDialogTest, TheWholeWindowWithItsCaptionIs150By45) {
    const QRect shown = CallWaitingDialog::shownGeometry(QApplication::primaryScreen()->size().width());
    EXPECT_EQ(shown.size(), QSize(150, 45));
    EXPECT_EQ(dialog_.frameGeometry(), shown);
    EXPECT_TRUE(shown.contains(dialog_.geometry()));
    EXPECT_LT(dialog_.geometry().height(), 45) << "the client area is what the frame leaves";
}

// Checks the colours that applyDialogColours set, a 9-point font with a glyph for a Hangul
// syllable (the family used is printed on failure), and a caption with no close button or system
// menu.
TEST_F(NotifierDialogTest, GreenOnBlackInAKoreanFixedFont) {
    QPalette palette = dialog_.palette();
    EXPECT_EQ(palette.color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(palette.color(QPalette::WindowText), QColor(51, 255, 51));
    QFontInfo used(dialog_.notice()->font());
    EXPECT_EQ(used.pointSize(), 9);
    EXPECT_TRUE(QFontMetrics(dialog_.notice()->font()).inFont(QChar(u'화'))) << used.family().toStdString();
    EXPECT_FALSE(dialog_.windowFlags().testFlag(Qt::WindowCloseButtonHint)) << "no system-menu box";
    EXPECT_FALSE(dialog_.windowFlags().testFlag(Qt::WindowSystemMenuHint)) << "no system-menu box";
}

// Each size must give a non-null pixmap, and a size that fails is printed.
TEST_F(NotifierDialogTest, IconIsDrawnInTheCaptionSizes) {
    QIcon icon = dialog_.windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 32})
        EXPECT_FALSE(icon.pixmap(size, size).isNull()) << size;
}

// The menu is the dialog's own list of actions shown as a context menu: a separator, then the
// About item.
TEST_F(NotifierDialogTest, MenuItemOpensTheAboutBoxWithTheVersion) {
    QList<QAction*> items = dialog_.actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(items[0]->isSeparator());
    EXPECT_EQ(items[1]->text(), QStringLiteral("&sqbxview에 대하여"));
    EXPECT_EQ(dialog_.contextMenuPolicy(), Qt::ActionsContextMenu);

    QString version, title;
    bool iconShown = false;
    // trigger() runs the About box modally and returns only when the box closes. The inspection
    // and the OK click are therefore queued as a zero-delay timer, which fires inside the modal
    // event loop.
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<AboutDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        title = about->windowTitle();
        for (QLabel* label : about->findChildren<QLabel*>()) {
            if (label->text().contains(QStringLiteral("Version")))
                version = label->text();
            // Any label that shows a pixmap counts as the icon.
            iconShown = iconShown || !label->pixmap().isNull();
        }
        QPushButton* ok = about->findChild<QPushButton*>();
        ASSERT_NE(ok, nullptr);
        ok->click();
    });
    items[1]->trigger();
    EXPECT_EQ(title, AboutDialog::title());
    EXPECT_TRUE(version.contains(QStringLiteral("Version 0.99"))) << version.toStdString();
    EXPECT_TRUE(iconShown);
    EXPECT_TRUE(dialog_.isVisible()) << "the About box leaves the notice as it was";
}

} // namespace
} // namespace lumitra::sqbxview
