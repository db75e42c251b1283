// The dialogs' geometry on the dialog-unit grid: the main dialog fits a
// screen of its time, its pages use their area, the number page's headings
// sit over their columns and every edit right of its "[n]", no two controls
// run into each other, texts are not cut off, and the advanced dialogs'
// sliders line up.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <string>
#include <vector>

#include "advanced_dialogs.h"
#include "control_ids.h"
#include "lumitra/sqbxdset/record_codec.h"
#include "main_dialog.h"
#include "page1_multiple_numbers.h"
#include "page2_switch_type.h"
#include "page3_product_info.h"
#include "property_sheet.h"
#include "sample_records.h"
#include "session.h"
#include "sheet_page.h"
#include "ui_test_support.h"

namespace lumitra::sqbxdset {
namespace {

using testing::control;
namespace id = control;

struct Scene {
    const char* name;
    PageVariant variant;
    bool hanaro;
};

// Five scenes. The last uses the Standard variant again but sets the record's switch type to 4, so
// the layouts that change with that type are measured as well.
constexpr Scene kScenes[] = {
    {"QBX320D", PageVariant::Standard, false},   {"QBX330DX", PageVariant::Qbx330dx, false},
    {"QP9000DLX", PageVariant::Qp9000dlx, false}, {"QBX150D", PageVariant::Qbx150d, false},
    {"hanaro", PageVariant::Standard, true},
};

// The screens of the programs' time, and the caption and borders a dialog
// frame adds there: 3-pixel borders and an 18-pixel caption.
constexpr QSize kScreen(800, 600);
// The fitting test adds the border on both sides and the caption once. A 794×576 dialog becomes
// 800×600 (794 + 2·3 wide, 576 + 2·3 + 18 high) and just fits the screen.
constexpr int kBorder = 3;
constexpr int kCaption = 18;

// The controls a page shows, other than its group frames.
std::vector<QWidget*> visibleControls(QWidget* page) {
    // Only direct children of the page are taken. Hidden ones are skipped, so controls a variant
    // hides are neither measured nor counted as overlaps. Group frames are skipped because a frame
    // drawn around sibling controls would intersect them in the overlap checks.
    std::vector<QWidget*> controls;
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isHidden() || qobject_cast<QGroupBox*>(child)) continue;
        controls.push_back(child);
    }
    return controls;
}

// Whether a control's text has room: a push button's own minimum width is
// the style's business, its text must fit inside it.
bool textFits(QWidget* widget) {
    // A button passes when its text advance is strictly less than its width, even if the style's
    // size hint is wider. Any other widget passes only if its size hint width is at most its
    // actual width.
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return button->fontMetrics().horizontalAdvance(button->text()) < button->width();
    return widget->sizeHint().width() <= widget->width();
}

// Builds the failure text from the object name and the label or button text. For widgets that are
// neither labels nor buttons, the quotes stay empty.
std::string describe(QWidget* widget) {
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
    return (widget->objectName() + QStringLiteral(" \"") + text + QStringLiteral("\"")).toStdString();
}

// Scene names become the test name suffixes, so each name in kScenes must be distinct and usable
// in a test name.
std::string sceneName(const ::testing::TestParamInfo<Scene>& scene) { return scene.param.name; }

class SqbxdsetLayout : public ::testing::TestWithParam<Scene> {
protected:
    void SetUp() override {
        testing::application();
        session_.state.portIndex = -1;
        const Scene& scene = GetParam();
        ConfigRecord record = testing::canonicalRecord();
        // The hanaro scene writes 4 into the record's switch type byte before the terminal starts
        // serving the record.
        if (scene.hanaro) record[offset::kSwitchType] = 4;
        // The scripted terminal must be serving before probe() runs. The ASSERT in SetUp stops the
        // test when the probe fails.
        terminal_ = testing::startTerminalWithRecord(scene.variant, record);
        session_.state.variant = scene.variant;
        session_.hardwareKey = testing::modelKeysOf(scene.variant).hardwareKey;
        dialog_ = std::make_unique<ConfigurationDialog>(session_);
        ASSERT_TRUE(dialog_->probe());
        dialog_->initialise();
        dialog_->show();
        // Every page is brought up in turn, with events processed after each. Pages that build
        // their controls on first display then exist and are laid out before any test measures
        // them.
        for (int page = 0; page < dialog_->sheet()->count(); ++page) {
            dialog_->sheet()->setCurrentIndex(page);
            QApplication::processEvents();
        }
    }

    // The static_cast relies on every widget of the sheet being a SheetPage.
    SheetPage* page(int index) const { return static_cast<SheetPage*>(dialog_->sheet()->widget(index)); }

    Session session_;
    std::unique_ptr<testing::ScriptedTerminal> terminal_;
    std::unique_ptr<ConfigurationDialog> dialog_;
};

TEST_P(SqbxdsetLayout, TheDialogFitsTheScreenWithItsFrameAndSavesByDefault) {
    // The frame is added to the client size before comparing with the screen.
    const QSize outer = dialog_->size() + QSize(2 * kBorder, 2 * kBorder + kCaption);
    EXPECT_LE(outer.width(), kScreen.width());
    EXPECT_LE(outer.height(), kScreen.height());
    auto* save = control<QPushButton>(dialog_.get(), id::kSave);
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->isDefault());
    EXPECT_TRUE(dialog_->rect().contains(save->geometry()));
    // bottom() is the last pixel row of the sheet, so a larger y means the button starts strictly
    // below it.
    EXPECT_GT(save->y(), dialog_->sheet()->geometry().bottom()) << "the buttons are under the sheet";
}

TEST_P(SqbxdsetLayout, EveryPageUsesItsAreaAndNoControlsRunIntoEachOther) {
    const auto& units = dialogUnits();
    for (int index = 0; index < dialog_->sheet()->count(); ++index) {
        SheetPage* sheetPage = page(index);
        // The page is made current again so its geometry is up to date before its controls are
        // measured.
        dialog_->sheet()->setCurrentIndex(index);
        QApplication::processEvents();
        SCOPED_TRACE(sheetPage->tabTitle().toStdString());
        const std::vector<QWidget*> controls = visibleControls(sheetPage);
        // `used` starts as a null rectangle. Uniting a null rectangle with a geometry gives that
        // geometry, so after the loop `used` is the bounding box of all measured controls.
        QRect used;
        for (QWidget* widget : controls) {
            EXPECT_TRUE(sheetPage->rect().contains(widget->geometry())) << describe(widget);
            used |= widget->geometry();
            // Word-wrapped labels are left out of the text check because their size hint width can
            // exceed their width while the text simply wraps onto more lines.
            const bool wraps = qobject_cast<QLabel*>(widget) && static_cast<QLabel*>(widget)->wordWrap();
            // The QBX150D has no ring types: its column headings are cut
            // to "복수번호" on purpose.
            const bool cutOnPurpose =
                GetParam().variant == PageVariant::Qbx150d &&
                (widget->objectName() == controlObjectName(id::kColumnHeading1) ||
                 widget->objectName() == controlObjectName(id::kColumnHeading2));
            if ((qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget)) && !wraps && !cutOnPurpose) {
                EXPECT_TRUE(textFits(widget)) << "text cut off: " << describe(widget);
            }
        }
        // No large empty area: the controls reach to within two rows of the
        // page's right and bottom edges.
        EXPECT_GE(used.right(), sheetPage->width() - units.x(28));
        EXPECT_GE(used.bottom(), sheetPage->height() - units.y(28));
        // Every pair is checked once. QRect::intersects is false for rectangles that only touch,
        // so adjacent controls pass.
        for (size_t a = 0; a < controls.size(); ++a)
            for (size_t b = a + 1; b < controls.size(); ++b)
                EXPECT_FALSE(controls[a]->geometry().intersects(controls[b]->geometry()))
                    << describe(controls[a]) << " and " << describe(controls[b]);
    }
}

TEST_P(SqbxdsetLayout, NumberColumnsHaveTheirHeadingsAboveAndEditsRightOfTheirLabels) {
    // Index 2 is the third page added, the number page.
    SheetPage* numbers = page(2);
    dialog_->sheet()->setCurrentWidget(numbers);
    QApplication::processEvents();
    const bool ringTypes = GetParam().variant != PageVariant::Qbx150d;
    const int portHeadings[] = {id::kPort1Heading, id::kPort2Heading};
    const int columnHeadings[] = {id::kColumnHeading1, id::kColumnHeading2};
    QRect columns[2];
    for (int column = 0; column < 2; ++column) {
        SCOPED_TRACE(column);
        auto* portHeading = control<QLabel>(numbers, portHeadings[column]);
        auto* columnHeading = control<QLabel>(numbers, columnHeadings[column]);
        ASSERT_TRUE(portHeading && columnHeading);
        // The column's bounding box grows with each edit, list and "[n]" label. It is compared
        // with the other column at the end.
        QRect area = portHeading->geometry() | columnHeading->geometry();
        for (int row = 0; row < kNumbersPerPort; ++row) {
            // Edits are numbered column by column: row r of column 1 is kNumbersPerPort + r.
            const size_t n = static_cast<size_t>(column * kNumbersPerPort + row);
            auto* edit = control<QLineEdit>(numbers, id::kNumberEdits[n]);
            auto* list = control<QComboBox>(numbers, id::kRingTypeLists[n]);
            ASSERT_TRUE(edit && list);
            EXPECT_GT(edit->y(), columnHeading->geometry().bottom()) << "under the headings";
            EXPECT_EQ(edit->x(), columnHeading->x()) << "\"복수번호\" starts over the edits";
            if (ringTypes) {
                // "링타입" starts over the lists.
                const int ringTypeAt =
                    columnHeading->x() + columnHeading->fontMetrics().horizontalAdvance(QStringLiteral("복수번호         "));
                EXPECT_LE(std::abs(ringTypeAt - list->x()), 3) << ringTypeAt << " vs " << list->x();
                EXPECT_GT(list->x(), edit->geometry().right());
                area |= list->geometry();
            }
            area |= edit->geometry();

            // Its "[n]" on the same row, just left of it.
            const QString labelText = QStringLiteral("[%1]").arg(row + 1);
            const QLabel* rowLabel = nullptr;
            // Candidate labels have the right text, start no further right than the edit, and have
            // a vertical centre within half the edit's height. The rightmost candidate wins,
            // because the first column's "[n]" labels also lie left of the second column's edits.
            for (QLabel* label : numbers->findChildren<QLabel*>()) {
                if (label->text() != labelText || label->x() > edit->x()) continue;
                if (std::abs(label->geometry().center().y() - edit->geometry().center().y()) > edit->height() / 2)
                    continue;
                if (!rowLabel || label->x() > rowLabel->x()) rowLabel = label;
            }
            ASSERT_NE(rowLabel, nullptr) << labelText.toStdString();
            // The label's end is taken from its size hint, not its width, so a label box wider
            // than its text does not hide a large gap.
            const int labelEnd = rowLabel->x() + rowLabel->sizeHint().width();
            EXPECT_GT(edit->x(), labelEnd) << labelText.toStdString();
            EXPECT_LE(edit->x() - labelEnd, dialogUnits().x(8)) << "the edit floats away from " << labelText.toStdString();
            area |= rowLabel->geometry();
        }
        columns[column] = area;
    }
    // The first column's right edge must lie strictly left of the second column's left edge.
    EXPECT_LT(columns[0].right(), columns[1].left()) << "the columns do not overlap";
}

INSTANTIATE_TEST_SUITE_P(Scenes, SqbxdsetLayout, ::testing::ValuesIn(kScenes),
                         sceneName);

// No SetUp and no terminal here: each test builds the advanced dialog directly from settings read
// out of the sample record.
class SqbxdsetAdvancedLayout : public ::testing::TestWithParam<Scene> {};

TEST_P(SqbxdsetAdvancedLayout, SlidersLineUpAndControlsKeepApart) {
    testing::application();
    Session session;
    session.state.variant = GetParam().variant;
    session.state.settings = readWorkingSettings(testing::canonicalRecord(), GetParam().variant);
    // The dialog has no parent and is owned by the returned pointer for the length of the test.
    auto dialog = makeAdvancedSettingsDialog(session, nullptr);
    dialog->show();
    QApplication::processEvents();
    // findChildren searches recursively, so every slider in the dialog is compared with the first
    // one found.
    const QList<QSlider*> sliders = dialog->findChildren<QSlider*>();
    ASSERT_FALSE(sliders.isEmpty());
    for (QSlider* slider : sliders) {
        EXPECT_EQ(slider->x(), sliders.front()->x()) << describe(slider);
        EXPECT_EQ(slider->width(), sliders.front()->width()) << describe(slider);
    }
    // Unlike the slider search, the overlap and text checks cover only the dialog's direct,
    // visible, non-group children.
    const std::vector<QWidget*> controls = visibleControls(dialog.get());
    for (QWidget* widget : controls) {
        EXPECT_TRUE(dialog->rect().contains(widget->geometry())) << describe(widget);
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLabel*>(widget)) {
            EXPECT_TRUE(textFits(widget)) << "text cut off: " << describe(widget);
        }
    }
    for (size_t a = 0; a < controls.size(); ++a)
        for (size_t b = a + 1; b < controls.size(); ++b)
            EXPECT_FALSE(controls[a]->geometry().intersects(controls[b]->geometry()))
                << describe(controls[a]) << " and " << describe(controls[b]);
    auto* ok = control<QPushButton>(dialog.get(), id::kOk);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
}

INSTANTIATE_TEST_SUITE_P(Variants, SqbxdsetAdvancedLayout,
                         ::testing::Values(kScenes[0], kScenes[2], kScenes[3]),
                         sceneName);

}  // namespace
}  // namespace lumitra::sqbxdset
