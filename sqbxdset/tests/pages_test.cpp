/*
 * Builds a SettingsSheet holding the three pages in the main dialog's order, usually against a
 * scripted terminal that serves a record for one page variant. The tests check that each page
 * shows the record's values, that controls are enabled, hidden and labelled per variant and switch
 * type, and that collect() fills the session's working settings and writes the port to the
 * registry. Parameterised suites repeat the switch page and product page checks for every variant.
 * A plain test covers how pageOfMnemonic matches keys to tab titles.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "control_ids.h"
#include "lumitra/devicelink/port_lookup.h"
#include "lumitra/platform/registry.h"
#include "lumitra/sqbxdset/string_table.h"
#include "page1_multiple_numbers.h"
#include "page2_switch_type.h"
#include "page3_product_info.h"
#include "property_sheet.h"
#include "sample_records.h"
#include "session.h"
#include "ui_test_support.h"

namespace lumitra::sqbxdset {

// Declared in the variant's own namespace so gtest finds it by argument-dependent lookup when
// printing a PageVariant. The definition follows variantName below.
void PrintTo(PageVariant variant, std::ostream* out);

namespace {

using testing::control;
namespace id = control;

constexpr PageVariant kAllVariants[] = {PageVariant::Standard, PageVariant::Qbx330dx, PageVariant::Qp9000dlx,
                                        PageVariant::Qbx150d};

// Maps each variant to its model name. A value outside the four cases gives "unknown".
std::string variantName(PageVariant variant) {
    switch (variant) {
        case PageVariant::Standard: return "QBX320D";
        case PageVariant::Qbx330dx: return "QBX330DX";
        case PageVariant::Qp9000dlx: return "QP9000DLX";
        case PageVariant::Qbx150d: return "QBX150D";
    }
    return "unknown";
}

}  // namespace

void PrintTo(PageVariant variant, std::ostream* out) { *out << variantName(variant); }

namespace {

// Used as the test name suffix for the parameterised suites.
std::string nameOfVariant(const ::testing::TestParamInfo<PageVariant>& parameter) {
    return variantName(parameter.param);
}

class SqbxdsetPages : public ::testing::Test {
protected:
    void SetUp() override {
        testing::application();
        session_.state.portIndex = -1;
    }

    void startTerminal(PageVariant variant, const ConfigRecord& record) {
        // The session's variant and hardware key are set to match the model the terminal serves.
        terminal_ = testing::startTerminalWithRecord(variant, record);
        session_.state.variant = variant;
        session_.hardwareKey = testing::modelKeysOf(variant).hardwareKey;
    }

    // Adds the pages to a sheet as the main dialog does and shows the sheet.
    void showSheet() {
        // The sheet owns the pages as Qt children, so the raw page pointers are valid only while
        // sheet_ lives. Calling showSheet again destroys the previous sheet and its pages.
        sheet_ = std::make_unique<SettingsSheet>();
        page3_ = new ProductInfoPage(session_, sheet_.get());
        page2_ = new SwitchTypePage(session_, sheet_.get());
        page1_ = new NumberPage(session_, sheet_.get());
        // Added in the main dialog's order: product page at index 0, switch page at 1, number page
        // at 2.
        sheet_->addPage(page3_);
        sheet_->addPage(page2_);
        sheet_->addPage(page1_);
        sheet_->resize(640, 560);
        sheet_->show();
    }

    void showPage(SheetPage* page) { sheet_->setCurrentWidget(page); }

    // Lets the layouts place the controls.
    static void settle() {
        // Several passes are made, since one layout pass can post further events.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    template <typename Widget>
    Widget* on(SheetPage* page, int controlId) {
        Widget* widget = control<Widget>(page, controlId);
        EXPECT_NE(widget, nullptr) << "control " << controlId;
        return widget;
    }

    Session session_;
    std::unique_ptr<testing::ScriptedTerminal> terminal_;
    std::unique_ptr<SettingsSheet> sheet_;
    NumberPage* page1_ = nullptr;
    SwitchTypePage* page2_ = nullptr;
    ProductInfoPage* page3_ = nullptr;
};

class SqbxdsetSwitchTypePage : public SqbxdsetPages, public ::testing::WithParamInterface<PageVariant> {};

TEST_P(SqbxdsetSwitchTypePage, ShowsTheRecordsSettings) {
    const PageVariant variant = GetParam();
    ConfigRecord record = testing::canonicalRecord();
    // A call waiting tone value of 2 is expected to show as the port 2 radio checked.
    record[offset::kCallWaitingTone] = 2;
    startTerminal(variant, record);
    showSheet();
    // The switch page builds its window only when first shown.
    EXPECT_FALSE(page2_->hasWindow());
    showPage(page2_);
    ASSERT_TRUE(page2_->hasWindow());

    EXPECT_TRUE(on<QRadioButton>(page2_, id::kKoreaTelecom)->isChecked());
    EXPECT_TRUE(on<QRadioButton>(page2_, id::kEnbloc)->isChecked());
    EXPECT_TRUE(on<QCheckBox>(page2_, id::kToneOn)->isChecked());
    EXPECT_TRUE(on<QRadioButton>(page2_, id::kTonePort2)->isChecked());
    for (int tone : {id::kTonePort1, id::kTonePort2, id::kToneBoth})
        EXPECT_TRUE(on<QRadioButton>(page2_, tone)->isEnabled());
    for (int foreign : {id::kUsNi1, id::kUsAtt, id::kUsDms100, id::kEtsi}) {
        EXPECT_FALSE(on<QRadioButton>(page2_, foreign)->isEnabled());
        EXPECT_FALSE(on<QRadioButton>(page2_, foreign)->isChecked());
    }
    EXPECT_EQ(on<QLabel>(page2_, id::kVersionText)->text(), "2.62");
    // In a button text, "&&" stands for a literal ampersand, not a mnemonic marker.
    EXPECT_EQ(on<QRadioButton>(page2_, id::kAtt)->text(), "한국(AT&&T)");

    // Only the QBX330DX shows the Korvanis group and mode.
    const bool korvanis = variant == PageVariant::Qbx330dx;
    EXPECT_EQ(on<QGroupBox>(page2_, id::kKorvanisGroup)->isVisible(), korvanis);
    EXPECT_EQ(on<QCheckBox>(page2_, id::kKorvanisMode)->isVisible(), korvanis);
    if (korvanis) {
        EXPECT_TRUE(on<QCheckBox>(page2_, id::kKorvanisMode)->isChecked());
        EXPECT_TRUE(on<QCheckBox>(page2_, id::kKorvanisMode)->isEnabled());
        EXPECT_TRUE(on<QRadioButton>(page2_, id::kKorvanisPc1)->isChecked());
        EXPECT_TRUE(on<QRadioButton>(page2_, id::kKorvanisAux)->isEnabled());
    }

    const bool handset = variant == PageVariant::Qp9000dlx;
    // On the QP9000DLX, the three tone radios carry the handset texts instead of the two-port
    // texts.
    EXPECT_EQ(on<QRadioButton>(page2_, id::kTonePort1)->text(),
              handset ? "QP9000DLX만 사용함" : "전화포트1 만 사용함");
    EXPECT_EQ(on<QRadioButton>(page2_, id::kTonePort2)->text(), handset ? "전화포트만 사용함" : "전화포트2 만 사용함");
    EXPECT_EQ(on<QRadioButton>(page2_, id::kToneBoth)->text(),
              handset ? "QP9000DLX, 전화포트 모두 사용함" : "전화포트1, 전화포트2  모두 사용함");
}

INSTANTIATE_TEST_SUITE_P(Variants, SqbxdsetSwitchTypePage, ::testing::ValuesIn(kAllVariants),
                         nameOfVariant);

TEST_F(SqbxdsetPages, ToneOffShowsTheBothPortsRadioCheckedAndDisabled) {
    ConfigRecord record = testing::canonicalRecord();
    // With the tone at 0, the tone check is off and the both-ports radio is checked but disabled.
    // Clicking the check enables the radios again.
    record[offset::kCallWaitingTone] = 0;
    startTerminal(PageVariant::Standard, record);
    showSheet();
    showPage(page2_);
    EXPECT_FALSE(on<QCheckBox>(page2_, id::kToneOn)->isChecked());
    EXPECT_TRUE(on<QRadioButton>(page2_, id::kToneBoth)->isChecked());
    for (int tone : {id::kTonePort1, id::kTonePort2, id::kToneBoth})
        EXPECT_FALSE(on<QRadioButton>(page2_, tone)->isEnabled());
    on<QCheckBox>(page2_, id::kToneOn)->click();
    EXPECT_TRUE(on<QRadioButton>(page2_, id::kTonePort1)->isEnabled());
}

TEST_F(SqbxdsetPages, WithoutATerminalTheSwitchTypePageIsDisabled) {
    // No terminal is started, so there is no record. The switch page's choices are disabled and
    // its version label falls back to "1.1", while the Advanced button stays usable.
    session_.hardwareKey = testing::modelKeysOf(PageVariant::Standard).hardwareKey;
    testing::MessageBoxAnswerer person;
    showSheet();
    showPage(page2_);
    for (int disabled : {id::kTdx1b, id::kTdx10a, id::kKoreaTelecom, id::kAtt, id::kHanaro, id::kEnbloc, id::kOverlap,
                         id::kToneOn, id::kTonePort1, id::kTonePort2, id::kToneBoth, id::kKorvanisMode})
        EXPECT_FALSE(on<QWidget>(page2_, disabled)->isEnabled()) << disabled;
    EXPECT_EQ(on<QLabel>(page2_, id::kVersionText)->text(), "1.1");
    EXPECT_TRUE(on<QPushButton>(page2_, id::kAdvanced)->isEnabled());
}

TEST_F(SqbxdsetPages, OperatorFollowsTheSwitchTypeClicksAndOrdersTheList) {
    startTerminal(PageVariant::Standard, testing::canonicalRecord());
    showSheet();
    showPage(page2_);
    auto* hanaro = on<QRadioButton>(page2_, id::kHanaro);
    auto* tdx1b = on<QRadioButton>(page2_, id::kTdx1b);
    // At first the hanaro radio sits below the TDX-1B radio.
    EXPECT_GT(hanaro->y(), tdx1b->y());

    hanaro->click();
    EXPECT_EQ(session_.state.operatorSwitchType, 4);
    // The order changes when the page is shown again, not on the click, so the test leaves the
    // page, returns and lets the layouts settle.
    showPage(page1_);
    showPage(page2_);
    settle();
    EXPECT_LT(hanaro->y(), tdx1b->y());

    on<QRadioButton>(page2_, id::kKoreaTelecom)->click();
    EXPECT_EQ(session_.state.operatorSwitchType, 0);
    showPage(page3_);
    showPage(page2_);
    settle();
    EXPECT_GT(hanaro->y(), tdx1b->y());
}

TEST_F(SqbxdsetPages, CollectTakesTheChoicesAndWritesAttachedTo) {
    startTerminal(PageVariant::Standard, testing::canonicalRecord());
    showSheet();
    showPage(page2_);
    on<QRadioButton>(page2_, id::kAtt)->click();
    on<QRadioButton>(page2_, id::kOverlap)->click();
    on<QRadioButton>(page2_, id::kToneBoth)->click();
    session_.state.portIndex = 2;
    // AT&T gives switch type 3, Overlap gives overlap dialling and the both-ports radio turns the
    // tone on for both ports. Port index 2 is written as "COM3".
    page2_->collect();

    const WorkingSettings& settings = *session_.state.settings;
    EXPECT_EQ(settings.switchType, 3);
    EXPECT_EQ(settings.dialling, DiallingMethod::Overlap);
    EXPECT_TRUE(settings.callWaitingTone);
    EXPECT_EQ(settings.callWaitingPorts, kToneBothPorts);
    // The QBX320D never shows the Korvanis box, so the mode goes off.
    EXPECT_NE(testing::canonicalRecord()[offset::kKorvanisMode], 0) << "the record read has the mode on";
    EXPECT_FALSE(settings.korvanisMode);
    const auto key = platform::RegistryKey::open(platform::Hive::LocalMachine,
                                                 testing::modelKeysOf(PageVariant::Standard).hardwareKey + "0");
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->queryString("AttachedTo", 16), "COM3");
}

TEST_F(SqbxdsetPages, KorvanisModeIsCollectedOnTheQbx330dx) {
    startTerminal(PageVariant::Qbx330dx, testing::canonicalRecord());
    showSheet();
    showPage(page2_);
    auto* mode = on<QCheckBox>(page2_, id::kKorvanisMode);
    // Turning the mode off disables the Korvanis port radios. Turning it on again lets Aux be
    // chosen and collected.
    mode->click();
    EXPECT_FALSE(on<QRadioButton>(page2_, id::kKorvanisPc1)->isEnabled());
    mode->click();
    on<QRadioButton>(page2_, id::kKorvanisAux)->click();
    page2_->collect();
    EXPECT_TRUE(session_.state.settings->korvanisMode);
    EXPECT_EQ(session_.state.settings->korvanisPort, KorvanisPort::Aux);
}

// The sample record with the multiple-number service turned on or off and the port use set to 1,
// which the number page shows as port 1 only.
ConfigRecord recordWithService(bool on) {
    ConfigRecord record = testing::canonicalRecord();
    record[offset::kMultipleNumberService] = on ? 1 : 0;
    record[offset::kPortUse] = 1;
    return record;
}

TEST_F(SqbxdsetPages, NumberPageWithTheServiceOnShowsNumbersAndRingTypes) {
    startTerminal(PageVariant::Standard, recordWithService(true));
    showSheet();
    showPage(page1_);
    EXPECT_TRUE(on<QRadioButton>(page1_, id::kServiceOn)->isChecked());
    EXPECT_FALSE(on<QRadioButton>(page1_, id::kServiceOff)->isChecked());
    EXPECT_TRUE(on<QRadioButton>(page1_, id::kPort1Only)->isChecked());
    EXPECT_FALSE(on<QRadioButton>(page1_, id::kBothPorts)->isEnabled());
    for (int n = 0; n < 8; ++n) {
        auto* number = on<QLineEdit>(page1_, id::kNumberEdits[n]);
        EXPECT_TRUE(number->isEnabled());
        // The sample record's numbers read "0212345" followed by the edit's index.
        EXPECT_EQ(number->text().toStdString(), "0212345" + std::to_string(n));
        EXPECT_EQ(number->maxLength(), 16);
        // Ring types 0 ... 6 of the sample record: 0 and 6 leave the list empty.
        const int expected = (n % 7 >= 1 && n % 7 <= 5) ? n % 7 - 1 : -1;
        EXPECT_EQ(on<QComboBox>(page1_, id::kRingTypeLists[n])->currentIndex(), expected) << n;
        EXPECT_EQ(on<QComboBox>(page1_, id::kRingTypeLists[n])->count(), 5);
    }
    EXPECT_EQ(on<QLineEdit>(page1_, id::kTelephoneEdit)->text(), "0311112222");
    EXPECT_TRUE(on<QLineEdit>(page1_, id::kTelephoneEdit)->isVisible());
    // Without switch type 4 in this session, the telephone edit shows and the PC column controls
    // stay hidden.
    EXPECT_FALSE(on<QRadioButton>(page1_, id::kPcFirstColumn)->isVisible());
    EXPECT_FALSE(on<QLabel>(page1_, id::kPcLabel1)->isVisible());

    // Turning the service off disables the numbers, ring type lists and telephone edit, and
    // enables the both-ports choice that was disabled while the service was on.
    on<QRadioButton>(page1_, id::kServiceOff)->click();
    EXPECT_FALSE(on<QLineEdit>(page1_, id::kNumberEdits[0])->isEnabled());
    EXPECT_FALSE(on<QComboBox>(page1_, id::kRingTypeLists[7])->isEnabled());
    EXPECT_FALSE(on<QLineEdit>(page1_, id::kTelephoneEdit)->isEnabled());
    EXPECT_TRUE(on<QRadioButton>(page1_, id::kBothPorts)->isEnabled());
}

TEST_F(SqbxdsetPages, NumberPageWithTheServiceOffOffersThePortUse) {
    startTerminal(PageVariant::Standard, recordWithService(false));
    showSheet();
    showPage(page1_);
    EXPECT_TRUE(on<QRadioButton>(page1_, id::kServiceOff)->isChecked());
    EXPECT_TRUE(on<QRadioButton>(page1_, id::kPort1Only)->isChecked());
    EXPECT_TRUE(on<QRadioButton>(page1_, id::kPort1Only)->isEnabled());
    EXPECT_FALSE(on<QLineEdit>(page1_, id::kNumberEdits[3])->isEnabled());
    EXPECT_FALSE(on<QRadioButton>(page1_, id::kPcSecondColumn)->isEnabled());

    // With the service off, the port use choice is what collect() takes.
    on<QRadioButton>(page1_, id::kBothPorts)->click();
    page1_->collect();
    EXPECT_FALSE(session_.state.settings->multipleNumberService);
    EXPECT_EQ(session_.state.settings->portUse, PortUse::BothPorts);
}

TEST_F(SqbxdsetPages, HandsetColumnListsCarryTheZeroItemOnce) {
    ConfigRecord record = recordWithService(true);
    record[offset::kRingTypes] = 6;       // number 1: shown as "0"
    record[offset::kRingTypes + 4] = 6;   // number 5, phone port column: no such item
    startTerminal(PageVariant::Qp9000dlx, record);
    showSheet();
    showPage(page1_);
    // Three rounds of leaving, returning and refilling the page check that the extra "0" item is
    // not added again; the count must stay at 6.
    for (int round = 0; round < 3; ++round) {
        showPage(page3_);
        showPage(page1_);
        page1_->showSettings();
    }
    // The first four lists are the QP9000DLX column. Ring type 6 shows there as the extra "0" item
    // at index 0. The phone port column has no such item, so its 6 selects nothing.
    for (int n = 0; n < 4; ++n) {
        auto* list = on<QComboBox>(page1_, id::kRingTypeLists[n]);
        EXPECT_EQ(list->count(), 6) << n;
        EXPECT_EQ(list->itemText(0), "0");
    }
    EXPECT_EQ(on<QComboBox>(page1_, id::kRingTypeLists[4])->count(), 5);
    EXPECT_EQ(on<QComboBox>(page1_, id::kRingTypeLists[0])->currentIndex(), 0);
    EXPECT_EQ(on<QComboBox>(page1_, id::kRingTypeLists[4])->currentIndex(), -1);
    EXPECT_EQ(on<QLabel>(page1_, id::kPort2Heading)->text(), "               전   화   포   트");
    EXPECT_EQ(on<QLabel>(page1_, id::kPort1Heading)->text(), "               Q P 9 0 0 0 D L X");
    EXPECT_EQ(on<QRadioButton>(page1_, id::kBothPorts)->text(), "전화포트 사용함");
    EXPECT_EQ(on<QRadioButton>(page1_, id::kPort1Only)->text(), "전화포트 사용안함");

    on<QComboBox>(page1_, id::kRingTypeLists[1])->setCurrentIndex(0);  // "0"
    on<QComboBox>(page1_, id::kRingTypeLists[2])->setCurrentIndex(3);  // "3"
    // In the handset lists, index 0 collects as 6 and index i as i, so index 3 gives 3. The empty
    // phone port list collects as 0, dropping the record's 6.
    page1_->collect();
    const auto& ringTypes = session_.state.settings->ringTypes;
    EXPECT_EQ(ringTypes[0], 6);
    EXPECT_EQ(ringTypes[1], 6);
    EXPECT_EQ(ringTypes[2], 3);
    EXPECT_EQ(ringTypes[4], 0);
}

TEST_F(SqbxdsetPages, Qbx150dHasNoRingTypes) {
    startTerminal(PageVariant::Qbx150d, recordWithService(true));
    showSheet();
    showPage(page1_);
    for (int n = 0; n < 8; ++n) {
        EXPECT_FALSE(on<QComboBox>(page1_, id::kRingTypeLists[n])->isVisible());
        // Without ring type lists, each number edit on the QBX150D is widened to a fixed 130×20,
        // and the column heading is 70×15.
        EXPECT_EQ(on<QLineEdit>(page1_, id::kNumberEdits[n])->size(), QSize(130, 20));
    }
    EXPECT_EQ(on<QLabel>(page1_, id::kColumnHeading1)->size(), QSize(70, 15));
}

TEST_F(SqbxdsetPages, HanaroLinesChooseThePcColumnInsteadOfATelephoneNumber) {
    ConfigRecord record = recordWithService(true);
    // Both the record and the session carry switch type 4, so the page offers the PC column
    // instead of a telephone number. A PC column value of 0 checks the first column.
    record[offset::kSwitchType] = 4;
    record[offset::kPcColumn] = 0;
    startTerminal(PageVariant::Standard, record);
    session_.state.operatorSwitchType = 4;
    showSheet();
    showPage(page1_);
    EXPECT_TRUE(on<QRadioButton>(page1_, id::kPcFirstColumn)->isVisible());
    EXPECT_TRUE(on<QLabel>(page1_, id::kPcLabel2)->isVisible());
    EXPECT_FALSE(on<QLineEdit>(page1_, id::kTelephoneEdit)->isVisible());
    EXPECT_FALSE(on<QLabel>(page1_, id::kTelephoneLabel)->isVisible());
    EXPECT_TRUE(on<QRadioButton>(page1_, id::kPcFirstColumn)->isChecked());

    on<QRadioButton>(page1_, id::kPcSecondColumn)->click();
    on<QLineEdit>(page1_, id::kNumberEdits[5])->setText("0101234-5678");
    page1_->collect();
    EXPECT_EQ(session_.state.settings->pcColumn, PcColumn::Second);
    // The number is kept in the settings exactly as typed, dash included.
    EXPECT_EQ(session_.state.settings->subscriberNumbers[5], "0101234-5678");
}

TEST_F(SqbxdsetPages, WithoutARecordTheNumberPageIsDisabledAndSaysSo) {
    session_.hardwareKey = testing::modelKeysOf(PageVariant::Standard).hardwareKey;
    // No terminal and no record: every choice is disabled and exactly one no-record message is
    // shown.
    testing::MessageBoxAnswerer person;
    showSheet();
    showPage(page1_);
    EXPECT_FALSE(on<QRadioButton>(page1_, id::kServiceOn)->isEnabled());
    EXPECT_FALSE(on<QRadioButton>(page1_, id::kPort1Only)->isEnabled());
    EXPECT_FALSE(on<QLineEdit>(page1_, id::kNumberEdits[0])->isEnabled());
    EXPECT_FALSE(on<QComboBox>(page1_, id::kRingTypeLists[0])->isEnabled());
    EXPECT_FALSE(on<QLineEdit>(page1_, id::kTelephoneEdit)->isEnabled());
    EXPECT_EQ(person.texts(), std::vector<std::string>{std::string(loadString(text::kNoRecord))});
}

class SqbxdsetProductPage : public SqbxdsetPages, public ::testing::WithParamInterface<PageVariant> {};

TEST_P(SqbxdsetProductPage, DescribesTheModelAndTheOperator) {
    const PageVariant variant = GetParam();
    session_.state.variant = variant;
    // The model version string ids are indexed by the variant's integer value.
    const int versions[] = {489, 490, 488, 0, 0, 487};
    // The sheet is rebuilt for each operator switch type, so the product page is filled afresh
    // each time.
    for (const int operatorSwitchType : {0, 4}) {
        session_.state.operatorSwitchType = operatorSwitchType;
        showSheet();
        // The product page is the current page at index 0, so it has its window at once, while the
        // switch page does not.
        ASSERT_TRUE(page3_->hasWindow());
        EXPECT_FALSE(page2_->hasWindow());
        // The hanaro maker, product and service texts apply only with switch type 4, and never on
        // the QP9000DLX.
        const bool hanaroTexts = operatorSwitchType == 4 && variant != PageVariant::Qp9000dlx;
        EXPECT_EQ(on<QLabel>(page3_, id::kMakerText)->text(), stringText(hanaroTexts ? 475 : 474));
        EXPECT_EQ(on<QLabel>(page3_, id::kProductText)->text(), stringText(hanaroTexts ? 478 : 476));
        EXPECT_EQ(on<QLabel>(page3_, id::kServicesText)->text(), stringText(hanaroTexts ? 479 : 477));
        EXPECT_EQ(on<QLabel>(page3_, id::kModelVersion)->text(), stringText(versions[static_cast<int>(variant)]));
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, SqbxdsetProductPage, ::testing::ValuesIn(kAllVariants),
                         nameOfVariant);

TEST(SqbxdsetSheetMnemonics, OnlyTitlesWithAnAmpersandAndTheKeyMatch) {
    const QStringList realTitles{kProductInfoPageTitle, kSwitchTypePageTitle, kNumberPageTitle};
    // The real titles carry no '&', so no printable ASCII key from 33 to 126 matches any of them.
    for (int key = 33; key < 127; ++key) EXPECT_EQ(pageOfMnemonic(realTitles, key), -1) << key;
    const QStringList marked{"&Info", "S&witch", "&Numbers"};
    // Matching ignores case: 'W' and 'w' both find "S&witch" at index 1. A key that follows no '&'
    // gives −1.
    EXPECT_EQ(pageOfMnemonic(marked, 'W'), 1);
    EXPECT_EQ(pageOfMnemonic(marked, 'w'), 1);
    EXPECT_EQ(pageOfMnemonic(marked, 'N'), 2);
    EXPECT_EQ(pageOfMnemonic(marked, 'X'), -1);
    // A space after the '&' is not accepted as a mnemonic, even for the space key.
    EXPECT_EQ(pageOfMnemonic({"& x"}, ' '), -1);
}

}  // namespace
}  // namespace lumitra::sqbxdset
