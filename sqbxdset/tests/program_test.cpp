// The program as a process: started in a fresh environment against a
// terminal on a pseudo-terminal (the terminal simulator, or a scripted
// terminal where the simulator cannot produce an answer), driven through its
// published window as a person would drive it.

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sstream>

#include "lumitra/facts/registry.h"
#include "lumitra/platform/registry.h"
#include "lumitra/platform/serial.h"
#include "lumitra/platform/windows.h"
#include "lumitra/sqbxdset/string_table.h"
#include "lumitra/sqbxdset/transfer_text.h"
#include "lumitra/testsupport/child_process.h"
#include "lumitra/testsupport/temporary_root.h"
#include "sample_records.h"
#include "scripted_terminal.h"
#include "termsim_client.h"
#include "window_waits.h"

namespace lumitra::sqbxdset {
namespace {

using namespace std::chrono_literals;
using platform::ControlAddress;
using platform::WindowRef;
using testing::ScriptedTerminal;
using testing::windowsTitled;

const std::string kTitle(loadString(text::kProgramTitle));
const std::string kCaption(loadString(text::kMessageCaption));
// Id of the sheet's tab control, addressed on page 0. Setting it to a zero-based index shows that
// page.
constexpr int kTabs = 0x3020;
constexpr int kSwitchTypePage = 2;  // 1-based pages of the sheet
constexpr int kNumberPage = 3;

std::string message(int id) { return std::string(loadString(id)); }

// The command lines the simulator received, from its transcript.
std::vector<std::string> receivedLines(const std::filesystem::path& transcript) {
    std::ifstream in(transcript);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // Only lines starting with ">> " are commands the simulator received; every other
        // transcript line is skipped.
        if (line.rfind(">> ", 0) != 0) continue;
        line.erase(0, 3);
        // The transcript writes the carriage return as a backslash and an r, and these are
        // stripped: ">> AT#V\r" yields "AT#V".
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\\r") == 0) line.erase(line.size() - 2);
        lines.push_back(line);
    }
    return lines;
}

class SqbxdsetProgram : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testsupport::temporaryRoot();
        // Registers the terminal on COM2 before each test, so that the program's startup probe
        // finds a device.
        testing::installTerminal("320", "Enum\\KORVANIS\\SQBX320D\\000", "COM2");
    }

    // What the terminal and the program saw, for the reader of a failure.
    void TearDown() override {
        if (!HasFailure()) return;
        // Only after a failure does it print the simulator's transcript and the ttt.txt file under
        // the root's drive_c.
        for (const auto& file : {transcript(), root_ / "drive_c" / "ttt.txt"}) {
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            std::printf("---- %s\n%s\n", file.c_str(), text.str().c_str());
        }
    }

    void startSimulator(std::vector<std::string> extra = {}) {
        // The simulator serves COM2, keeps its record in record.bin and writes its transcript
        // inside the test's root. Any extra arguments follow these.
        std::vector<std::string> arguments{"--com", "COM2", "--record", (root_ / "record.bin").string(),
                                           "--transcript", transcript().string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        std::string error;
        termsim::Launch launch;
        launch.arguments = arguments;
        // Points the simulator at the same temporary root the test and the program use.
        launch.environment = {{"LUMITRA_ROOT", root_.string()}};
        simulator_ = termsim::Simulator::start(launch, &error);
        // A fatal assertion in a void helper only returns from the helper, so the test that called
        // it goes on running.
        ASSERT_NE(simulator_, nullptr) << error;
    }

    void startScriptedTerminal(ScriptedTerminal::Script script) {
        scripted_ = std::make_unique<ScriptedTerminal>(std::move(script));
        // Maps COM2 to the scripted terminal's pseudo-terminal, so the program talks to the script
        // instead of a simulator.
        ASSERT_TRUE(platform::SerialPort::mapPort("COM2", scripted_->device()));
    }

    std::filesystem::path transcript() const { return root_ / "transcript.txt"; }

    // Starts the program and waits for its main dialog.
    WindowRef startProgram() {
        program_ = std::make_unique<testsupport::ChildProcess>("sqbxdset", std::vector<std::string>{});
        EXPECT_TRUE(program_->started());
        auto window = testing::awaitWindow(kTitle);
        EXPECT_TRUE(window.has_value()) << "no main dialog";
        // When no dialog appears, an empty WindowRef lets later calls fail their own expectations
        // instead of the test stopping here.
        return window.value_or(WindowRef{});
    }

    static void set(const WindowRef& window, int page, int id, std::string_view value) {
        EXPECT_EQ(platform::setControl(window, ControlAddress{page, id}, value), platform::WindowError::None)
            << page << ":" << id << " = " << value;
    }

    // The page constants are 1-based and the tab index is 0-based: kNumberPage (3) selects tab
    // index 2.
    static void showPage(const WindowRef& window, int page) { set(window, 0, kTabs, std::to_string(page - 1)); }

    // Reads the program's message box and presses OK; its text.
    static std::string answerMessageBox() {
        const auto box = testing::awaitWindow(kCaption);
        if (!box) return "(no message box)";
        // The text is read before OK is sent, because pressing OK closes the box.
        const auto text = platform::controlText(*box, ControlAddress{0, platform::kIdMessageText});
        EXPECT_EQ(platform::sendCommand(*box, platform::kIdOk), platform::WindowError::None);
        return text.value_or("(no text)");
    }

    void expectProgramEnds() {
        ASSERT_TRUE(program_ && program_->started());
        // A program that is still running, or that exits with a non-zero code, fails the test.
        EXPECT_EQ(program_->waitForExit(), 0);
    }

    ConfigRecord simulatorRecord() const {
        // The simulator reports its record as transfer text. It is decoded back, and a default
        // record is returned if either step fails.
        const auto text = simulator_->get("record");
        EXPECT_TRUE(text.has_value());
        const auto record = decodeTransferText(text.value_or(""));
        EXPECT_TRUE(record.has_value());
        return record.value_or(ConfigRecord{});
    }

    std::filesystem::path root_;
    std::unique_ptr<termsim::Simulator> simulator_;
    std::unique_ptr<ScriptedTerminal> scripted_;
    std::unique_ptr<testsupport::ChildProcess> program_;
};

TEST_F(SqbxdsetProgram, SavesTheChangedSettingsInTwoHalvesAndACommit) {
    startSimulator();
    // The record as it is before the program starts is the baseline, so only the bytes the dialog
    // changed may differ.
    const ConfigRecord before = simulatorRecord();
    const WindowRef window = startProgram();
    showPage(window, kSwitchTypePage);
    set(window, kSwitchTypePage, 1004, "1");  // 하나로통신(TDX-100)
    showPage(window, kNumberPage);
    set(window, kNumberPage, 1009, "1");
    set(window, kNumberPage, 1086, "0212345678");
    set(window, kNumberPage, 1026, "2");  // ring type 3
    // Command 1 saves and ends the program; every save in these tests goes through it.
    ASSERT_EQ(platform::postCommand(window, 1), platform::WindowError::None);
    expectProgramEnds();

    // Bytes 0, 6 and 11 take the values the controls above select. The number is packed two digits
    // per byte from byte 28 and padded with 0xFF to eight bytes: "0212345678" gives 02 12 34 56 78
    // FF FF FF.
    ConfigRecord expected = before;
    expected[0] = 4;
    expected[6] = 1;
    expected[11] = 3;
    const uint8_t number[] = {0x02, 0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0xFF};
    std::copy(std::begin(number), std::end(number), expected.begin() + 28);
    // Comparing the transfer text makes a mismatch print as readable hex.
    EXPECT_EQ(encodeTransferText(simulatorRecord()), encodeTransferText(expected));
    EXPECT_EQ(simulator_->get("commits"), "1");

    const std::string hex = encodeTransferText(expected);
    std::vector<std::string> writes;
    for (const std::string& line : receivedLines(transcript()))
        if (line.rfind("AT#DN", 0) == 0) writes.push_back(line);
    // Exactly three writes are expected: the hex text split into two 120-character halves after
    // AT#DNA and AT#DNB, then AT#DN% with the record's checksum byte as hex, which the simulator
    // counts as one commit.
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0], "AT#DNA" + hex.substr(0, 120));
    EXPECT_EQ(writes[1], "AT#DNB" + hex.substr(120, 120));
    EXPECT_EQ(writes[2], "AT#DN%" + hexByte(recordChecksum(expected)));

    // The switch type is also kept in the current user's settings key, as the same number 4
    // written to byte 0.
    const auto key = platform::RegistryKey::open(platform::Hive::CurrentUser, facts::kSettingsKey);
    ASSERT_TRUE(key.has_value());
    const auto switchType = key->query("Switch Type");
    ASSERT_TRUE(switchType.has_value());
    EXPECT_EQ(switchType->asNumber(), 4u);
}

TEST_F(SqbxdsetProgram, UnchangedSaveSendsNothing) {
    startSimulator();
    const WindowRef window = startProgram();
    showPage(window, kSwitchTypePage);
    showPage(window, kNumberPage);
    // Visiting the pages without editing anything must leave the simulator's received count as it
    // was.
    const auto receivedBefore = simulator_->get("received");
    ASSERT_EQ(platform::postCommand(window, 1), platform::WindowError::None);
    expectProgramEnds();
    EXPECT_EQ(simulator_->get("received"), receivedBefore);
    EXPECT_EQ(simulator_->get("commits"), "0");
    // No message box is left open after the save.
    EXPECT_TRUE(windowsTitled(kCaption).empty());
}

TEST_F(SqbxdsetProgram, ThePortChosenInTheAdvancedSettingsIsKeptWithoutSendingTheRecord) {
    startSimulator();
    const WindowRef window = startProgram();
    showPage(window, kSwitchTypePage);
    // The advanced settings are a modal dialog: the click is posted, the
    // dialog answered on its own.
    ASSERT_EQ(platform::postCommand(window, 1013), platform::WindowError::None);
    const auto advanced = testing::awaitWindow("고급설정");
    ASSERT_TRUE(advanced.has_value());
    EXPECT_EQ(platform::controlText(*advanced, ControlAddress{0, 1077}), "COM2");
    // The chosen port is kept in the terminal's registry key, where AttachedTo becomes COM3 while
    // PORTNAME stays COM2.
    EXPECT_EQ(platform::setControl(*advanced, ControlAddress{0, 1077}, "2"), platform::WindowError::None);
    EXPECT_EQ(platform::sendCommand(*advanced, 1), platform::WindowError::None);
    ASSERT_TRUE(testing::awaitNoWindow("고급설정"));

    const auto receivedBefore = simulator_->get("received");
    ASSERT_EQ(platform::postCommand(window, 1), platform::WindowError::None);
    expectProgramEnds();
    // A port change alone sends the terminal nothing when the record is saved.
    EXPECT_EQ(simulator_->get("received"), receivedBefore);
    const auto key = platform::RegistryKey::open(platform::Hive::LocalMachine, "Enum\\KORVANIS\\SQBX320D\\0000");
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->queryString("AttachedTo", 16), "COM3");
    EXPECT_EQ(key->queryString("PORTNAME", 16), "COM2");
}

TEST_F(SqbxdsetProgram, ATelephoneInUseRefusesTheSave) {
    startSimulator();
    const ConfigRecord before = simulatorRecord();
    const WindowRef window = startProgram();
    showPage(window, kSwitchTypePage);
    set(window, kSwitchTypePage, 1070, "1");  // Enbloc
    // With the telephone off hook, the program must refuse the save, and the simulator's record
    // stays equal to the baseline.
    ASSERT_TRUE(simulator_->set("offhook", "1"));
    ASSERT_EQ(platform::postCommand(window, 1), platform::WindowError::None);
    EXPECT_EQ(answerMessageBox(), message(text::kTelephoneInUse));
    expectProgramEnds();
    EXPECT_EQ(simulatorRecord(), before);
}

// One scripted reply for each write step, and the message the program must show when one of them
// refuses.
struct Refusal {
    const char* name;
    std::string firstHalf;
    std::string secondHalf;
    std::string commit;
    int message;
};

// Lets gtest name the failing case in its output.
std::ostream& operator<<(std::ostream& out, const Refusal& refusal) { return out << refusal.name; }

class SqbxdsetProgramRefused : public SqbxdsetProgram, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SqbxdsetProgramRefused, ShowsTheTerminalsReason) {
    const Refusal refusal = GetParam();
    // AT#LD is answered with the canonical record's transfer text followed by an OK reply.
    const std::string record = encodeTransferText(testing::canonicalRecord()) + ScriptedTerminal::ok();
    startScriptedTerminal([&refusal, record](const std::string& line) -> std::string {
        if (line == "AT#LD") return record;
        if (line == "AT#V") return "\r\n0262\r\n" + ScriptedTerminal::ok();
        if (line.rfind("AT#DNA", 0) == 0) return refusal.firstHalf;
        if (line.rfind("AT#DNB", 0) == 0) return refusal.secondHalf;
        if (line.rfind("AT#DN%", 0) == 0) return refusal.commit;
        // Every command not matched above is answered with OK.
        return ScriptedTerminal::ok();
    });
    const WindowRef window = startProgram();
    showPage(window, kSwitchTypePage);
    set(window, kSwitchTypePage, 1064, "1");  // 한국(AT&T)
    ASSERT_EQ(platform::postCommand(window, 1), platform::WindowError::None);
    EXPECT_EQ(answerMessageBox(), message(refusal.message));
    expectProgramEnds();
}

const std::string kOk = ScriptedTerminal::ok();

// ERROR1 on the first half means the telephone is in use, ERROR2 on the second half means not
// enough data, ERROR3 on the commit means a checksum error, and any other reply to the commit
// means an unknown error.
INSTANTIATE_TEST_SUITE_P(
    Replies, SqbxdsetProgramRefused,
    ::testing::Values(Refusal{"ERROR1", ScriptedTerminal::reply("ERROR1"), kOk, kOk, text::kTelephoneInUse},
                      Refusal{"ERROR2", kOk, ScriptedTerminal::reply("ERROR2"), kOk, text::kNotEnoughData},
                      Refusal{"ERROR3", kOk, kOk, ScriptedTerminal::reply("ERROR3"), text::kChecksumError},
                      Refusal{"other", kOk, kOk, ScriptedTerminal::reply("NO"), text::kUnknownError}),
    [](const ::testing::TestParamInfo<Refusal>& parameter) { return std::string(parameter.param.name); });

TEST_F(SqbxdsetProgram, ASilentTerminalEndsTheProgramWithTheProbeMessage) {
    startSimulator();
    // With the simulator silent, the probe fails before the main dialog is made. Only the message
    // box appears, and no window with the program's title remains afterwards.
    ASSERT_TRUE(simulator_->fault("silence on"));
    program_ = std::make_unique<testsupport::ChildProcess>("sqbxdset", std::vector<std::string>{});
    ASSERT_TRUE(program_ && program_->started());
    EXPECT_EQ(answerMessageBox(), message(text::kPortBusyOrNoTerminal));
    expectProgramEnds();
    EXPECT_TRUE(windowsTitled(kTitle).empty());
}

TEST_F(SqbxdsetProgram, WithoutTheTerminalsKeysTheProbeFails) {
    // Deleting the terminal's key before the program starts makes the probe fail with the same
    // message as a silent terminal.
    platform::deleteRegistryKey(platform::Hive::LocalMachine, "Enum\\KORVANIS\\SQBX320D\\0000");
    startSimulator();
    program_ = std::make_unique<testsupport::ChildProcess>("sqbxdset", std::vector<std::string>{});
    ASSERT_TRUE(program_ && program_->started());
    EXPECT_EQ(answerMessageBox(), message(text::kPortBusyOrNoTerminal));
    expectProgramEnds();
}

TEST_F(SqbxdsetProgram, ASecondCopyEndsAtOnce) {
    startSimulator();
    const WindowRef first = startProgram();
    auto second = std::make_unique<testsupport::ChildProcess>("sqbxdset", std::vector<std::string>{});
    ASSERT_TRUE(second->started());
    // The second copy must exit with 0 and open no window of its own: the one titled window still
    // belongs to the first copy's process.
    EXPECT_EQ(second->waitForExit(), 0);
    const auto windows = windowsTitled(kTitle);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows.front().pid, first.pid);
    EXPECT_TRUE(program_->running());
    // Command 2 ends the first copy, so its exit can be checked.
    ASSERT_EQ(platform::postCommand(first, 2), platform::WindowError::None);
    expectProgramEnds();
}

TEST_F(SqbxdsetProgram, ARecordThatIsNotHexadecimalDisablesThePages) {
    std::string record = encodeTransferText(testing::canonicalRecord());
    // A character that is not hex, placed inside the record, makes the record undecodable.
    record[40] = 'x';
    record += ScriptedTerminal::ok();
    startScriptedTerminal([record](const std::string& line) -> std::string {
        if (line == "AT#LD") return record;
        return ScriptedTerminal::ok();
    });
    const WindowRef window = startProgram();
    // The number page tells of the failed read as it first fills, inside
    // the request that shows it.
    auto shown = std::async(std::launch::async, [&window] {
        return platform::setControl(window, ControlAddress{0, kTabs}, std::to_string(kNumberPage - 1));
    });
    EXPECT_EQ(answerMessageBox(), message(text::kNoRecord));
    EXPECT_EQ(shown.get(), platform::WindowError::None);
    const auto controls = platform::listControls(window);
    ASSERT_TRUE(controls.has_value());
    int numberControls = 0;
    for (const auto& control : *controls) {
        if (control.page != kNumberPage) continue;
        ++numberControls;
        EXPECT_FALSE(control.enabled) << control.id;
        if (control.kind == "edit") {
            EXPECT_EQ(control.text, "") << control.id;
        }
    }
    // More than 20 controls are required, so an empty or partial list cannot pass the per-control
    // checks.
    EXPECT_GT(numberControls, 20);
    ASSERT_EQ(platform::postCommand(window, 1), platform::WindowError::None);
    // Saving again shows the same message, and no AT#DN write ever reaches the terminal.
    EXPECT_EQ(answerMessageBox(), message(text::kNoRecord));
    expectProgramEnds();
    for (const std::string& line : scripted_->lines()) EXPECT_NE(line.rfind("AT#DN", 0), 0u) << line;
}

}  // namespace
}  // namespace lumitra::sqbxdset
