/*
 * Tests turning dialog units into pixels from base units, the cell sizes of the named dialog
 * fonts, sizing and placing widgets from a template, spotting a style chosen by the user, and the
 * classic look. One QApplication serves the whole suite because fonts, widgets and styles need
 * one.
 */
#include "lumitra/platform/qt/dialog_template.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QStyle>

namespace lumitra::platform::qt {
namespace {

class DialogTemplateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "dialog_template_tests";
        static char* argv[] = {name, nullptr};
        // argc and argv are static because QApplication keeps references to them; the application
        // is made once and never deleted.
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
};

struct Conversion {
    BaseUnits units;
    int dialogX, dialogY;
    int pixelX, pixelY;
};

TEST_F(DialogTemplateTest, ConvertsWithTheDialogManagersRounding) {
    // Pixels are dialog units times base width over 4 across and base height over 8 down, rounded
    // half away from zero; for example 145 times 13 over 8 is 235.625, which gives 236.
    const Conversion table[] = {
        {{6, 12}, 4, 8, 6, 12},      // one character cell
        {{6, 12}, 1, 1, 2, 2},       // 1.5 rounds half away from zero
        {{6, 12}, 3, 3, 5, 5},       // 4.5 likewise
        {{6, 12}, 200, 120, 300, 180},
        {{6, 13}, 7, 7, 11, 11},     // 10.5 and 11.375
        {{6, 13}, 212, 145, 318, 236},
        {{7, 14}, 0, 0, 0, 0},
    };
    for (const auto& row : table) {
        const DialogUnits units(row.units);
        EXPECT_EQ(units.x(row.dialogX), row.pixelX) << row.units.width << " x " << row.dialogX;
        EXPECT_EQ(units.y(row.dialogY), row.pixelY) << row.units.height << " y " << row.dialogY;
    }
}

TEST_F(DialogTemplateTest, FixedPitchKoreanFontsHaveTheSixByTwelveCell) {
    // fonts-nanum is installed with the suite; its coding face has the cell
    // of 굴림체 9 and 돋움체 9.
    for (DialogFont font : {DialogFont::GulimChe9, DialogFont::DotumChe9}) {
        EXPECT_EQ(baseUnitsOf(dialogFont(font)), (BaseUnits{6, 12})) << QFontInfo(dialogFont(font)).family().toStdString();
        // With a 6 by 12 cell, 10,20,100,14 becomes 15,30,150,21 (x and width times 1.5, y and
        // height times 1.5).
        EXPECT_EQ(DialogUnits(font).rect(10, 20, 100, 14), QRect(15, 30, 150, 21));
    }
}

TEST_F(DialogTemplateTest, EveryNamedFontGetsAnInstalledFaceOfAPlausibleCell) {
    for (DialogFont font : {DialogFont::GulimChe9, DialogFont::Gulim9, DialogFont::DotumChe9, DialogFont::MsSansSerif8,
                            DialogFont::Helv8}) {
        const BaseUnits units = baseUnitsOf(dialogFont(font));
        EXPECT_GE(units.width, 5);
        EXPECT_LE(units.width, 8);
        EXPECT_GE(units.height, 11);
        EXPECT_LE(units.height, 15);
    }
}

TEST_F(DialogTemplateTest, TemplateSizesTheDialogAndPlacesItsControls) {
    QWidget dialog;
    applyTemplate(&dialog, DialogFont::GulimChe9, 200, 100);
    EXPECT_EQ(dialog.size(), QSize(300, 150));
    auto* label = new QLabel(QStringLiteral("패스워드 입력 :"), &dialog);
    placeAt(label, DialogUnits(DialogFont::GulimChe9), 7, 40, 60, 8);
    // 7 times 6 over 4 is 10.5, rounded to 11; 40 becomes 60, 60 becomes 90 and 8 becomes 12.
    EXPECT_EQ(label->geometry(), QRect(11, 60, 90, 12));
}

TEST_F(DialogTemplateTest, StyleChoiceIsSeenOnTheCommandLine) {
    char program[] = "p", style[] = "-style", fusion[] = "fusion", joined[] = "-style=fusion", other[] = "-x";
    char* withStyle[] = {program, style, fusion, nullptr};
    char* withJoined[] = {program, joined, nullptr};
    char* without[] = {program, other, nullptr};
    // The variable alone counts as a user's choice, so it is cleared before the argument checks
    // and unset again afterwards for later tests.
    unsetenv("QT_STYLE_OVERRIDE");
    EXPECT_TRUE(styleChosenByUser(3, withStyle));
    EXPECT_TRUE(styleChosenByUser(2, withJoined));
    EXPECT_FALSE(styleChosenByUser(2, without));
    setenv("QT_STYLE_OVERRIDE", "fusion", 1);
    EXPECT_TRUE(styleChosenByUser(2, without));
    unsetenv("QT_STYLE_OVERRIDE");
}

TEST_F(DialogTemplateTest, ClassicLookUsesTheWindowsStyleAndGreyFaces) {
    applyClassicLook(false);
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("windows"));
    // Checks the grey button face and the navy highlight set by the classic palette.
    EXPECT_EQ(QApplication::palette().color(QPalette::Button), QColor(192, 192, 192));
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor(0, 0, 128));
}

} // namespace
} // namespace lumitra::platform::qt
