// The checker's dialog in this process: what a person sees of it that its
// published window does not tell (ticks on a later show, the report's
// colour, the template's size).

#include "main_dialog.h"

#include "lumitra/platform/qt/dialog_template.h"
#include "lumitra/testsupport/child_process.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QTest>

#include <memory>

namespace lumitra::qbxcheck {
namespace {

class CheckerDialog : public ::testing::Test {
protected:
    // Qt allows one QApplication per process, so the suite makes it once. argc and argv are static
    // because QApplication keeps references to them for its whole life.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "qbxcheck_dialog_tests";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
    }
    static void TearDownTestSuite() { application_.reset(); }

    static void lumienv(const std::vector<std::string>& args) {
        const auto result = testsupport::runToEnd("lumienv", args);
        ASSERT_EQ(result.status, 0) << result.err;
    }

    // Returns the first check box whose text equals the model name; if none matches, the test is
    // marked failed and null is returned.
    QCheckBox* box(const QString& model) {
        for (auto* check : dialog_.findChildren<QCheckBox*>())
            if (check->text() == model)
                return check;
        ADD_FAILURE() << "no box " << model.toStdString();
        return nullptr;
    }

    static std::unique_ptr<QApplication> application_;
    // Made with each fixture, after SetUpTestSuite has created the application, so every test
    // starts with a new dialog.
    MainDialog dialog_;
};

std::unique_ptr<QApplication> CheckerDialog::application_;

TEST_F(CheckerDialog, TicksModelsInstalledSinceTheLastShowAndLeavesTheOthersAsChosen) {
    dialog_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog_));
    EXPECT_FALSE(box("QBX150D")->isChecked());
    box("QBX310D")->setChecked(true);
    dialog_.hide();
    // Installing between hide and show checks that the installed models are read again on each
    // show, not only when the dialog is built.
    lumienv({"install-driver", "QBX150D"});
    dialog_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog_));
    EXPECT_TRUE(box("QBX150D")->isChecked());
    EXPECT_TRUE(box("QBX310D")->isChecked()) << "a box the user ticked stays ticked";
    EXPECT_FALSE(box("QBX320D")->isChecked());
}

TEST_F(CheckerDialog, HasItsTemplatesSizeAndWritesTheReportInDarkBlue) {
    const platform::qt::DialogUnits units(platform::qt::DialogFont::GulimChe9);
    // 374 by 241 is the template's size in dialog units, turned into pixels with the units of the
    // GulimChe 9 font.
    EXPECT_EQ(dialog_.size(), units.size(374, 241));
    auto* report = dialog_.findChild<QListWidget*>();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->palette().color(QPalette::Text), QColor(51, 51, 153));
    EXPECT_EQ(report->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // After run the report's last line is the same closing line the program test calls kDone.
    dialog_.run();
    ASSERT_GT(report->count(), 0);
    EXPECT_EQ(report->item(report->count() - 1)->text(), QStringLiteral("완료..."));
}

} // namespace
} // namespace lumitra::qbxcheck
