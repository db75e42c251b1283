// The upgrade dialog in the test's own process, for what cannot be reached
// through a published window: the mouse, the keyboard and what the log list
// shows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "lumitra/facts/registry.h"
#include "lumitra/platform/qt/window.h"
#include "lumitra/platform/registry.h"
#include "lumitra/wload30d/string_table.h"
#include "upgrade_dialog.h"

namespace lumitra::wload30d {
namespace {

// Creates the one QApplication that every test shares, on the first call only, and installs the
// window publisher right after it. argc and argv are static because a QApplication needs them to
// stay valid for its whole life, and stack locals would dangle. The application is never deleted.
QApplication& application() {
    static int argc = 1;
    static char name[] = "wload30d-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* made = new QApplication(argc, argv);
        platform::qt::installWindowPublisher();
        return made;
    }();
    return *app;
}

// Turns a string-table entry into a QString. data() is passed without a length, so the text is
// read up to its first zero byte.
QString line(int id) { return QString::fromUtf8(loadString(id).data()); }

// Finds a control by its lumitraControlId property, not by object name, and returns the first
// match of the requested widget type or null. A control with the right id but another type is not
// found.
template <typename Widget>
Widget* child(QWidget& dialog, int id) {
    for (Widget* widget : dialog.findChildren<Widget*>())
        if (widget->property("lumitraControlId").toInt() == id)
            return widget;
    return nullptr;
}

class WloadDialog : public ::testing::Test {
protected:
    // Calling application() in every SetUp makes sure the QApplication exists before any widget is
    // built.
    void SetUp() override { application(); }

    QListWidget* log(UpgradeDialog& dialog) { return child<QListWidget>(dialog, control::kLog); }

    // Sends a move with no buttons held straight to the log list at (5, 5), then drains the event
    // queue. This way anything the dialog does in response has already run before the test counts
    // the log's lines.
    void moveMouseOver(UpgradeDialog& dialog) {
        QWidget* target = child<QListWidget>(dialog, control::kLog);
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QApplication::processEvents();
    }
};

TEST_F(WloadDialog, TheLogKeepsTheLastEightLinesInView) {
    UpgradeDialog dialog("");
    dialog.show();
    QApplication::processEvents();
    for (int number = 1; number <= 10; ++number)
        dialog.logLine("line " + std::to_string(number));
    QListWidget* list = log(dialog);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->indexAt(QPoint(2, 2)).row(), 2) << "lines 3 to 10 in view";
    EXPECT_EQ(list->palette().color(QPalette::Text), QColor(0, 155, 155));
}

TEST_F(WloadDialog, ACommandLineStartsTheUpgradeAtTheFirstMouseMovementOnly) {
    UpgradeDialog dialog("auto");
    dialog.show();
    QApplication::processEvents();
    // The count is taken after show() and processEvents(), so lines the dialog logs while starting
    // are not counted as effects of the mouse.
    const int before = log(dialog)->count();
    moveMouseOver(dialog);
    ASSERT_EQ(log(dialog)->count(), before + 1);
    EXPECT_EQ(log(dialog)->item(before)->text(), line(text::kEnterPassword)) << "the password is checked as always";
    moveMouseOver(dialog);
    // A second movement must add nothing, which ties the start to the first movement only.
    EXPECT_EQ(log(dialog)->count(), before + 1);
}

TEST_F(WloadDialog, WithoutACommandLineTheMouseStartsNothing) {
    UpgradeDialog dialog("");
    dialog.show();
    QApplication::processEvents();
    const int before = log(dialog)->count();
    moveMouseOver(dialog);
    // With an empty command line, the same movement leaves the log unchanged.
    EXPECT_EQ(log(dialog)->count(), before);
}

TEST_F(WloadDialog, EnterAwayFromAButtonClosesWithoutSaving) {
    UpgradeDialog dialog("");
    dialog.show();
    QApplication::processEvents();
    QLineEdit* password = child<QLineEdit>(dialog, control::kPassword);
    password->setText(QStringLiteral("quillfen"));
    password->setFocus();
    // Return is pressed while the focus is in the text field, not on a button. The dialog must
    // accept and hide.
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    auto key = platform::RegistryKey::open(platform::Hive::CurrentUser, facts::kFirmwareSettingsKey);
    // Passes whether the key is missing or only the password value is missing; either way nothing
    // was stored.
    EXPECT_FALSE(key && key->query(facts::kPasswordValue).has_value());
}

TEST_F(WloadDialog, EscapeSavesAndCloses) {
    UpgradeDialog dialog("");
    dialog.show();
    QApplication::processEvents();
    child<QLineEdit>(dialog, control::kPassword)->setText(QStringLiteral("secret"));
    child<QCheckBox>(dialog, control::kSavePassword)->setChecked(true);
    // Escape rejects the dialog but still stores the password, a save flag of 1 and a DosShowWin
    // value of 0.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    auto key = platform::RegistryKey::open(platform::Hive::CurrentUser, facts::kFirmwareSettingsKey);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->queryString(facts::kPasswordValue, 32), "secret");
    EXPECT_EQ(key->query(facts::kSavePasswordValue)->asNumber(), 1u);
    EXPECT_EQ(key->query(facts::kDosShowWinValue)->asNumber(), 0u);
}

TEST_F(WloadDialog, RadioButtonsChooseTheModelAtOnce) {
    UpgradeDialog dialog("");
    dialog.show();
    QApplication::processEvents();
    for (const UpgradeModel& model : kUpgradeModels) {
        auto* radio = child<QAbstractButton>(dialog, model.radioId);
        ASSERT_NE(radio, nullptr);
        // Each click must change state().selectedModel at once, with no confirming step between
        // the click and the check.
        radio->click();
        EXPECT_EQ(dialog.state().selectedModel, model.number);
    }
}

} // namespace
} // namespace lumitra::wload30d
