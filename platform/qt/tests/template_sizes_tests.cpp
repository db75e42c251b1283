// Every dialog whose template gives a size, built by its program's code and
// measured: the client size (or a control's rectangle) must be the template's
// dialog units converted through the dialog font's base units, within the one
// pixel a different rounding could make.

#include "lumitra/platform/environment.h"
#include "lumitra/platform/qt/dialog_template.h"
#include "lumitra/testsupport/temporary_root.h"

#include "drvpurge/ui/main_dialog.h"
#include "qbxcheck/ui/main_dialog.h"
#include "setup/ui/directory_dialog.h"
#include "setup/ui/logo_window.h"
#include "setup/ui/progress_dialog.h"
#include "sqbxview/src/call_waiting_dialog.h"
#include "wload30d/ui/upgrade_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QVariant>

#include <functional>
#include <memory>
#include <string>

namespace lumitra::platform::qt {
namespace {

class TemplateSizes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "dialog_template_sizes_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    testsupport::TemporaryRoot root_;
};

// Each of the four values is compared on its own, so a failure names the edge at fault. With a
// wanted width of 200, any width from 199 to 201 passes.
void expectWithinAPixel(QRect actual, QRect wanted, const std::string& what) {
    EXPECT_LE(std::abs(actual.left() - wanted.left()), 1) << what << " left";
    EXPECT_LE(std::abs(actual.top() - wanted.top()), 1) << what << " top";
    EXPECT_LE(std::abs(actual.width() - wanted.width()), 1) << what << " width";
    EXPECT_LE(std::abs(actual.height() - wanted.height()), 1) << what << " height";
}

// Both sizes are placed at the origin, so only width and height can differ.
void expectWithinAPixel(QSize actual, QSize wanted, const std::string& what) {
    expectWithinAPixel(QRect(QPoint(), actual), QRect(QPoint(), wanted), what);
}

// Searches every descendant, not only direct children. A widget without the property reads as 0
// from an invalid QVariant, so id 0 would match the first such widget. Returns nullptr when no
// widget carries the id.
QWidget* controlById(QWidget& dialog, int id) {
    for (QWidget* widget : dialog.findChildren<QWidget*>())
        if (widget->property("lumitraControlId").toInt() == id) return widget;
    return nullptr;
}

// One dialog to build and measure: its template size in dialog units and the font whose base units
// turn them into pixels.
struct DialogSize {
    const char* name;
    // A factory, so each dialog is built inside the loop and destroyed before the next is made.
    std::function<std::unique_ptr<QWidget>()> make;
    DialogFont font;
    int width, height; // dialog units
};

TEST_F(TemplateSizes, EachDialogHasItsTemplateSizeInItsFontsUnits) {
    const DialogSize table[] = {
        {"setup logo window", [] { return std::make_unique<setup::LogoWindow>(); }, DialogFont::MsSansSerif8, 347,
         206},
        {"setup directory dialog",
         [] { return std::make_unique<setup::DirectoryDialog>(platform::Environment::current()); },
         DialogFont::Helv8, 199, 85},
        {"qbxcheck main dialog", [] { return std::make_unique<qbxcheck::MainDialog>(); }, DialogFont::GulimChe9, 374,
         241},
        {"drvpurge main dialog", [] { return std::make_unique<drvpurge::MainDialog>(false); }, DialogFont::GulimChe9,
         269, 219},
    };
    for (const auto& row : table) {
        const std::unique_ptr<QWidget> dialog = row.make();
        // size() is the widget's size without any window frame. It is compared with the template
        // size converted through the row's font.
        expectWithinAPixel(dialog->size(), DialogUnits(row.font).size(row.width, row.height), row.name);
    }
}

// The progress dialog paints its bar at fixed pixels (left 40, right 310); it
// keeps its template height and widens only where the template's width in the
// stand-in font would cut the bar off.
TEST_F(TemplateSizes, ProgressDialogHasItsTemplateHeightAndRoomForItsBar) {
    // The dialog takes this flag by reference. Declaring it first means it is destroyed after the
    // dialog.
    bool cancelRequested = false;
    setup::ProgressDialog dialog(cancelRequested);
    const QSize wanted = DialogUnits(DialogFont::Helv8).size(199, 138);
    // The width is replaced with the wanted one, so this check can fail only on the height.
    expectWithinAPixel(QSize(wanted.width(), dialog.height()), wanted, "progress dialog");
    // The width is checked exactly: 310 is the bar's right end and 40 adds a margin equal to its
    // left. A template width of 300 pixels gives 350, and one of 380 stays 380.
    EXPECT_EQ(dialog.width(), std::max(wanted.width(), 310 + 40));
}

struct ControlRect {
    int id;
    int left, top, width, height; // dialog units
};

TEST_F(TemplateSizes, UpgradeDialogControlsSitAtTheirTemplateRectangles) {
    wload30d::UpgradeDialog dialog("");
    const DialogUnits units(DialogFont::GulimChe9);
    // Unlike the rectangles below, the width must match exactly, with no pixel of slack.
    EXPECT_EQ(dialog.width(), units.x(300));
    const ControlRect table[] = {
        {wload30d::control::kSavePassword, 172, 60, 12, 12}, {wload30d::control::kPassword, 186, 59, 106, 13},
        {wload30d::control::kRun, 172, 80, 58, 16},          {wload30d::control::kExit, 234, 80, 58, 16},
        {wload30d::control::kRerun, 172, 100, 58, 16},       {wload30d::control::kFtpDownload, 234, 100, 58, 16},
        {1000, 10, 46, 154, 12}, // the first model radio button
    };
    for (const auto& row : table) {
        QWidget* control = controlById(dialog, row.id);
        // ASSERT ends the test here, so a missing control is never dereferenced.
        ASSERT_NE(control, nullptr) << row.id;
        // geometry() is in the parent widget's coordinates, so it equals the template rectangle
        // only for controls placed directly on the dialog.
        expectWithinAPixel(control->geometry(), units.rect(row.left, row.top, row.width, row.height),
                           "control " + std::to_string(row.id));
    }
}

TEST_F(TemplateSizes, NotifierStaticSitsAtItsTemplateRectangle) {
    sqbxview::CallWaitingDialog dialog;
    // Only the notice control is measured here, through the dialog's notice() accessor.
    expectWithinAPixel(dialog.notice()->geometry(), DialogUnits(DialogFont::DotumChe9).rect(1, 5, 97, 8),
                       "static 1000");
}

} // namespace
} // namespace lumitra::platform::qt
