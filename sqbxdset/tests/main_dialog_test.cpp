/*
 * Drives ConfigurationDialog against a ScriptedTerminal mapped onto COM2 and registered under the
 * Standard model's keys. The tests check which command lines reach the terminal at start-up, on
 * page visits, on Defaults and on Save. Each test calls startTerminal before openDialog, because
 * the dialog's probe must find the terminal answering. Message boxes are captured by a
 * MessageBoxAnswerer, and registry values and the stored switch type setting are read back after
 * saving. Other tests cover bringing the manager window forward, the system menu's About box and
 * how Alt-key presses reach the dialog.
 */
#include "main_dialog.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

#include <atomic>
#include <future>

#include "control_ids.h"
#include "lumitra/devicelink/port_lookup.h"
#include "lumitra/platform/qt/window.h"
#include "lumitra/platform/registry.h"
#include "lumitra/platform/serial.h"
#include "lumitra/platform/windows.h"
#include "lumitra/sqbxdset/string_table.h"
#include "lumitra/sqbxdset/switch_type_setting.h"
#include "lumitra/sqbxdset/transfer_text.h"
#include "lumitra/testsupport/temporary_root.h"
#include "page1_multiple_numbers.h"
#include "page2_switch_type.h"
#include "property_sheet.h"
#include "sample_records.h"
#include "session.h"
#include "ui_test_support.h"
#include "window_waits.h"

namespace lumitra::sqbxdset {
namespace {

using namespace std::chrono_literals;
using testing::control;
using testing::ScriptedTerminal;

// A stand-in for the front-panel manager's window, noting when it is
// brought forward.
class ManagerWindow : public platform::WindowHandler {
public:
    // Counts calls to activate(). Each closing of the dialog is expected to add one.
    std::atomic<int> activations{0};
    // The other handler members report success or nothing, and setControl always reports
    // NoControl; the tests only look at activation.
    platform::WindowError command(int) override { return platform::WindowError::None; }
    std::optional<std::string> controlText(const platform::ControlAddress&) override { return std::nullopt; }
    platform::WindowError setControl(const platform::ControlAddress&, std::string_view) override {
        return platform::WindowError::NoControl;
    }
    std::vector<platform::ControlInfo> controls() override { return {}; }
    void activate() override { ++activations; }
    void close() override {}
};

class SqbxdsetMainDialog : public ::testing::Test {
protected:
    void SetUp() override {
        testing::application();
        session_.state.portIndex = -1;
        const auto keys = testing::modelKeysOf(PageVariant::Standard);
        // Every test in this fixture uses the Standard model's code and hardware key on COM2.
        testing::installTerminal(keys.code, keys.hardwareKey, "COM2");
    }

    // A terminal that hands out `recordAnswer` and answers everything else
    // "OK", unless told to fall silent.
    void startTerminal(std::string recordAnswer = encodeTransferText(testing::canonicalRecord()) + ScriptedTerminal::ok()) {
        // The answer function reads silent_ through `this` and copies the record answer. An empty
        // string gives no reply at all. "AT#LD" gets the record, "AT#V" gets a version line, and
        // any other line gets OK.
        terminal_ = std::make_unique<ScriptedTerminal>([this, recordAnswer](const std::string& line) -> std::string {
            if (silent_) return {};
            if (line == "AT#LD") return recordAnswer;
            if (line == "AT#V") return "\r\n0262\r\n" + ScriptedTerminal::ok();
            return ScriptedTerminal::ok();
        });
        // The terminal must exist before COM2 is mapped to its device; after this, opening COM2
        // reaches the terminal.
        platform::SerialPort::mapPort("COM2", terminal_->device());
    }

    void openDialog() {
        dialog_ = std::make_unique<ConfigurationDialog>(session_);
        ASSERT_TRUE(dialog_->probe());
        dialog_->initialise();
        // Publishing the dialog lets platform::findWindow locate it by title, which the system
        // menu test needs.
        platform::qt::publishWindow(dialog_.get());
        dialog_->show();
    }

    void showPage(SheetPage* page) { dialog_->sheet()->setCurrentWidget(page); }

    void click(int id) {
        auto* button = control<QPushButton>(dialog_.get(), id);
        ASSERT_NE(button, nullptr);
        button->click();
    }

    // Counts every line the terminal has received so far. Tests compare the count before and after
    // an action.
    size_t linesSent() const { return terminal_->lines().size(); }

    Session session_;
    std::atomic<bool> silent_{false};
    std::unique_ptr<ScriptedTerminal> terminal_;
    std::unique_ptr<ConfigurationDialog> dialog_;
};

// At start-up the dialog sends only "AT" and one "AT#LD", and shows the product page first.
TEST_F(SqbxdsetMainDialog, ReadsTheRecordAtStartAndOpensOnTheProductPage) {
    startTerminal();
    openDialog();
    EXPECT_EQ(terminal_->lines(), (std::vector<std::string>{"AT", "AT#LD"}));
    EXPECT_TRUE(session_.state.recordLoaded);
    EXPECT_EQ(session_.state.operatorSwitchType, 2);
    EXPECT_EQ(dialog_->windowTitle(), "교환기 및 부가 서비스 설정");
    const SettingsSheet* sheet = dialog_->sheet();
    ASSERT_EQ(sheet->count(), 3);
    EXPECT_EQ(sheet->tabText(0), " 등록 정보 ");
    EXPECT_EQ(sheet->tabText(1), " 교환기 및 부가 설정 ");
    EXPECT_EQ(sheet->tabText(2), "부가서비스 설정");
    EXPECT_EQ(sheet->currentIndex(), 0);
    // Neither editing page has been shown, so neither has built its window yet.
    EXPECT_FALSE(dialog_->page1()->hasWindow());
    EXPECT_FALSE(dialog_->page2()->hasWindow());
}

TEST_F(SqbxdsetMainDialog, TheFirstPageToFillReadsAgainAndStartsTheTrace) {
    startTerminal();
    openDialog();
    showPage(dialog_->page1());
    showPage(dialog_->page2());
    // Showing the number page causes a second "AT#LD". Showing the switch page afterwards adds
    // only "AT#V", and a trace file appears under the temporary root.
    EXPECT_EQ(terminal_->lines(), (std::vector<std::string>{"AT", "AT#LD", "AT#LD", "AT#V"}));
    EXPECT_TRUE(std::filesystem::exists(testsupport::temporaryRoot() / "drive_c" / "ttt.txt"));
}

// While no editing page has been shown, Defaults sends nothing at all.
TEST_F(SqbxdsetMainDialog, DefaultsBeforeAnyEditingPageDoNothing) {
    startTerminal();
    openDialog();
    const size_t before = linesSent();
    click(control::kDefaults);
    EXPECT_EQ(linesSent(), before);
}

TEST_F(SqbxdsetMainDialog, DefaultsAskForTheCheckedSwitchType) {
    startTerminal();
    openDialog();
    showPage(dialog_->page2());
    // With the switch page shown and the hanaro type checked, Defaults sends "AT!111", reloads the
    // record and queries the version.
    control<QRadioButton>(dialog_->page2(), control::kHanaro)->click();
    const size_t before = linesSent();
    click(control::kDefaults);
    const auto lines = terminal_->lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + long(before), lines.end()),
              (std::vector<std::string>{"AT!111", "AT#LD", "AT#V"}));
}

TEST_F(SqbxdsetMainDialog, DefaultsWithoutTheSwitchPageKeepTheTerminalsType) {
    startTerminal();
    openDialog();
    showPage(dialog_->page1());
    const size_t before = linesSent();
    // With only the number page shown, Defaults sends "AT#DNJH" and a reload, without a version
    // query.
    click(control::kDefaults);
    const auto lines = terminal_->lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + long(before), lines.end()),
              (std::vector<std::string>{"AT#DNJH", "AT#LD"}));
}

TEST_F(SqbxdsetMainDialog, SavingWithOnlyTheProductPageSendsNothing) {
    startTerminal();
    openDialog();
    const size_t before = linesSent();
    // With no editing page visited, Save sends nothing, accepts the dialog and stores switch type
    // 2.
    click(control::kSave);
    EXPECT_EQ(linesSent(), before);
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_EQ(readSwitchTypeSetting(), 2);
}

TEST_F(SqbxdsetMainDialog, WithoutARecordSaveSaysSoButKeepsThePortAndSwitchType) {
    ASSERT_TRUE(writeSwitchTypeSetting(4));
    // 256 '0' characters followed by an ERROR reply keep the record from loading. The switch type
    // therefore stays at the 4 written just before.
    startTerminal(std::string(256, '0') + ScriptedTerminal::reply("ERROR"));
    // The answerer must exist before openDialog so the message box shown during start-up is
    // caught.
    testing::MessageBoxAnswerer person;
    openDialog();
    EXPECT_FALSE(session_.state.recordLoaded);
    EXPECT_EQ(session_.state.operatorSwitchType, 4);
    showPage(dialog_->page2());
    // Port index 2 is written to the registry as "COM3", the same mapping the pages test expects.
    session_.state.portIndex = 2;
    const size_t before = linesSent();
    click(control::kSave);
    EXPECT_EQ(linesSent(), before);
    // The no-record message arrives through the event loop, so the test waits for it before
    // comparing.
    testing::processEventsUntil([&] { return !person.texts().empty(); });
    EXPECT_EQ(person.texts(), std::vector<std::string>{std::string(loadString(text::kNoRecord))});
    EXPECT_EQ(readSwitchTypeSetting(), 4);
    const auto key = platform::RegistryKey::open(platform::Hive::LocalMachine,
                                                 testing::modelKeysOf(PageVariant::Standard).hardwareKey + "0");
    EXPECT_EQ(key->queryString("AttachedTo", 16), "COM3");
}

TEST_F(SqbxdsetMainDialog, ASilentTerminalDuringTheSaveGivesTheUnknownError) {
    // Short enough to keep the test quick, long enough for a loaded machine
    // to read the record at start.
    session_.budgets = {5000ms, 1000ms};
    startTerminal();
    testing::MessageBoxAnswerer person;
    openDialog();
    showPage(dialog_->page2());
    control<QRadioButton>(dialog_->page2(), control::kAtt)->click();
    // The terminal goes silent after start-up, so the commands of the save get no answer and the
    // unknown-error message appears; the dialog still closes as Accepted.
    silent_ = true;
    click(control::kSave);
    EXPECT_EQ(person.texts(), std::vector<std::string>{std::string(loadString(text::kUnknownError))});
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
}

TEST_F(SqbxdsetMainDialog, LeavingBringsTheManagerForward) {
    startTerminal();
    auto manager = std::make_shared<ManagerWindow>();
    platform::PublishedWindow managerWindow(std::string(loadString(text::kPanelTitle)), manager);
    openDialog();
    click(control::kCancel);
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);
    EXPECT_EQ(manager->activations.load(), 1);
    // openDialog replaces dialog_, destroying the first dialog. The second dialog is then left by
    // Save and must bring the manager forward once more.
    openDialog();
    click(control::kSave);
    EXPECT_EQ(manager->activations.load(), 2);
}

TEST_F(SqbxdsetMainDialog, SystemMenuCommandsOpenTheAboutBox) {
    startTerminal();
    openDialog();
    // The dialog can be found by title because openDialog published it.
    const auto window = platform::findWindow(std::string(kMainDialogTitle.toStdString()));
    ASSERT_TRUE(window.has_value());
    std::atomic<bool> done{false};
    // A second thread plays the person because the main thread must keep processing events for the
    // dialog to react. It posts command 16 without waiting, waits for the About window and sends
    // that window command 1.
    auto person = std::async(std::launch::async, [&] {
        EXPECT_EQ(platform::postCommand(*window, 16), platform::WindowError::None);
        const auto about = testing::awaitWindow("About sqbxdset");
        EXPECT_TRUE(about.has_value());
        if (about) {
            EXPECT_EQ(platform::sendCommand(*about, 1), platform::WindowError::None);
        }
        done = true;
    });
    // The main thread pumps events until the person thread is done. get() then waits for the
    // thread and rethrows anything it threw.
    EXPECT_TRUE(testing::processEventsUntil([&] { return done.load(); }));
    person.get();
    EXPECT_TRUE(dialog_->isVisible());
}

// Records the key presses that reach the dialog itself.
class KeyWitness : public QObject {
public:
    // The filter counts key presses and returns false, so every press still goes on to the dialog.
    int keys = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) ++keys;
        return false;
    }
};

TEST_F(SqbxdsetMainDialog, AltWithALetterNoTabCarriesGoesOnToTheDialog) {
    startTerminal();
    openDialog();
    KeyWitness witness;
    dialog_->installEventFilter(&witness);
    QKeyEvent altX(QEvent::KeyPress, Qt::Key_X, Qt::AltModifier, "x");
    QApplication::sendEvent(dialog_.get(), &altX);
    // Alt+X matches no tab, so the sheet stays on page 0 and the dialog sees the press.
    EXPECT_EQ(dialog_->sheet()->currentIndex(), 0);
    EXPECT_EQ(witness.keys, 1);

    dialog_->sheet()->setTabText(2, "&Numbers");
    QKeyEvent altN(QEvent::KeyPress, Qt::Key_N, Qt::AltModifier, "n");
    QApplication::sendEvent(dialog_.get(), &altN);
    // Once tab 2 carries "&Numbers", Alt+N switches to it. The witness count stays at 1, so this
    // press is not counted as reaching the dialog.
    EXPECT_EQ(dialog_->sheet()->currentIndex(), 2);
    EXPECT_EQ(witness.keys, 1);
    dialog_->removeEventFilter(&witness);
}

}  // namespace
}  // namespace lumitra::sqbxdset
