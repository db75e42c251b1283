// lumictl's config commands as a process, against the terminal simulator on a
// pseudo-terminal; the configuration program itself, driven through its
// published window, for the bytes a save puts on the line.

#include <gtest/gtest.h>

#include <fstream>

#include "lumitra/facts/registry.h"
#include "lumitra/lumictl/exit_status.h"
#include "lumitra/platform/registry.h"
#include "lumitra/platform/windows.h"
#include "lumitra/sqbxdset/string_table.h"
#include "lumitra/testsupport/temporary_root.h"
#include "lumictl_test_support.h"

namespace lumitra::lumictl {
namespace {

using platform::ControlAddress;
using testing::runLumictl;
using testing::startTerminal;
using testing::Terminal;
using testsupport::ChildProcess;
using testsupport::waitUntil;

// Copies the string-table entry for id into an owned string, so expected messages are the very
// text the configuration program uses rather than copies kept in the test.
std::string programText(int id) { return std::string(sqbxdset::loadString(id)); }

// Substring test used for every output check; an empty part always matches.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Reads the switch-type number from the current user's settings key. It yields nullopt when the
// key, the value or a numeric reading of it is missing, so a comparison with 4u then fails instead
// of crashing.
std::optional<uint32_t> storedSwitchType() {
    auto key = platform::RegistryKey::open(platform::Hive::CurrentUser, facts::kSettingsKey);
    auto value = key ? key->query(facts::kSwitchTypeValue) : std::nullopt;
    return value ? value->asNumber() : std::nullopt;
}

// Backup files go under the test's temporary root, beside the simulators' files, so each test's
// files stay inside its own environment.
std::filesystem::path rootFile(std::string_view name) { return testsupport::temporaryRoot() / std::string(name); }

// Binary mode keeps the bytes as given with no newline translation; the temporary stream flushes
// and closes at the end of the statement.
void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Reads the whole file in binary; a file that cannot be opened gives an empty string, not an
// error.
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keeps the last result obtained through run() so that TearDown can print that run's standard
// output and error when the test has failed.
class LumictlConfig : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure())
            std::printf("stdout: %s\nstderr: %s\n", last_.out.c_str(), last_.err.c_str());
    }
    // Assigns to last_ before returning, so a run made through this method is always the one
    // TearDown reports.
    testsupport::RunResult run(const std::vector<std::string>& arguments) { return last_ = runLumictl(arguments); }
    testsupport::RunResult last_;
};

// The configuration program started, its pages shown, the change made in
// them as a person would, and saved.
void saveInTheConfigurationProgram() {
    const std::string title(sqbxdset::loadString(sqbxdset::text::kProgramTitle));
    // Set on page 0 before each group of page controls below, once with "1" and once with "2",
    // before the controls of pages 2 and 3 are set.
    constexpr int kTabs = 0x3020;
    // ASSERT_* in this void helper returns only from the helper, so the calling test goes on; its
    // later expectation of three writes then fails too.
    ChildProcess program("sqbxdset", {});
    ASSERT_TRUE(program.started());
    std::optional<platform::WindowRef> window;
    // Polls until a window with the program's title exists; the lambda stores the found window for
    // the calls below.
    ASSERT_TRUE(waitUntil([&] { return (window = platform::findWindow(title)).has_value(); }));
    // A failing setControl is reported with its page and id but does not stop the sequence, so one
    // run shows every control that could not be set.
    auto set = [&](int page, int id, std::string_view value) {
        EXPECT_EQ(platform::setControl(*window, ControlAddress{page, id}, value), platform::WindowError::None)
            << page << ":" << id;
    };
    set(0, kTabs, "1");
    set(2, 1004, "1");  // 하나로통신(TDX-100)
    set(2, 1070, "1");  // Enbloc
    set(0, kTabs, "2");
    set(3, 1009, "1");  // 복수번호서비스 사용함
    set(3, 1086, "0212345678");
    set(3, 1026, "2");  // ring type 3
    ASSERT_EQ(platform::postCommand(*window, 1), platform::WindowError::None);
    // The exit status must be 0; only after the program has ended does the caller read the
    // simulator's transcript.
    EXPECT_EQ(program.waitForExit(), 0);
}

// Two simulators of one model share COM2 in turn: the first records the configuration program's
// writes, and the second must receive exactly those lines from lumictl given the same changes.
TEST_F(LumictlConfig, ASetPutsTheSameBytesOnTheLineAsTheConfigurationProgramsSave) {
    testing::installTerminal("320");
    Terminal dialog = startTerminal("QBX320D", "dialog");
    ASSERT_NE(dialog.simulator, nullptr);
    saveInTheConfigurationProgram();
    // recordWrites keeps only the AT#DN lines of the transcript; the program's save must produce
    // exactly three.
    const auto programWrites = dialog.recordWrites();
    ASSERT_EQ(programWrites.size(), 3u);
    EXPECT_EQ(storedSwitchType(), 4u);
    // The first simulator must stop, returning 0, before a second one starts on the same port.
    ASSERT_EQ(dialog.simulator->stop(), 0);

    testing::installTerminal("320");
    // Resetting the stored switch type to 2 means the later check for 4 proves that lumictl stored
    // it, not that the program's value was left behind.
    ASSERT_TRUE(platform::RegistryKey::create(platform::Hive::CurrentUser, facts::kSettingsKey)
                    ->set(facts::kSwitchTypeValue, platform::RegistryValue::number(2)));
    Terminal command = startTerminal("QBX320D", "command");
    ASSERT_NE(command.simulator, nullptr);
    // The same five changes as the helper made in the dialog, written with lumictl's setting names
    // and values.
    EXPECT_EQ(run({"config", "set", "switch-type=hanaro-tdx-100", "dialling=Enbloc", "number-service=on",
                   "number1=0212345678", "ring1=3"})
                  .status,
              kExitOk);
    // Vector equality compares every line and their order, so lumictl must send the same bytes in
    // the same sequence.
    EXPECT_EQ(command.recordWrites(), programWrites);
    // All the changes of one set go into a single commit.
    EXPECT_EQ(command.get("commits"), "1");
    EXPECT_EQ(storedSwitchType(), 4u);
}

TEST_F(LumictlConfig, ShowsTheSettingsInTheDialogsWordsAndAsJson) {
    testing::installTerminal("190");
    Terminal terminal = startTerminal("QP9000DLX", "qp");
    ASSERT_NE(terminal.simulator, nullptr);
    ASSERT_EQ(run({"config", "set", "call-waiting-tone=both", "handset-volume=5"}).status, kExitOk);
    auto shown = run({"config", "show"});
    ASSERT_EQ(shown.status, kExitOk);
    // Names are padded to 21 columns before the value, e.g. "switch-type" is 11 characters
    // followed by 10 spaces; the switch type shown is one this test never set.
    EXPECT_TRUE(contains(shown.out, "switch-type          한국통신(TDX-100)\n")) << shown.out;
    EXPECT_TRUE(contains(shown.out, "call-waiting-tone    " + programText(sqbxdset::text::kQp9000ToneBoth) + "\n"));
    EXPECT_TRUE(contains(shown.out, "handset-volume       5\n"));
    // A setting this model lacks is left out of the listing rather than shown empty.
    EXPECT_FALSE(contains(shown.out, "korvanis"));
    EXPECT_TRUE(shown.err.empty()) << shown.err;
    auto json = run({"config", "show", "--json"});
    ASSERT_EQ(json.status, kExitOk);
    EXPECT_TRUE(contains(json.out, "{\"model\": \"QP9000DLX\", \"settings\": {\n")) << json.out;
    // Each JSON setting carries the displayed value, lumictl's key for it and the dialog's label.
    EXPECT_TRUE(contains(json.out, "\"dialling\": {\"value\": \"Overlap\", \"key\": \"overlap\", \"label\": \"발신방식\"}"));
    // A setting with no value shows "-" as both its value and its key.
    EXPECT_TRUE(contains(json.out, "\"ring1\": {\"value\": \"-\", \"key\": \"-\""));
}

TEST_F(LumictlConfig, ASetThatChangesNothingSendsNoWrite) {
    testing::installTerminal("320");
    Terminal terminal = startTerminal("QBX320D", "same");
    ASSERT_NE(terminal.simulator, nullptr);
    // The values given equal those already stored, so lumictl finds no difference after its read
    // and sends no write.
    EXPECT_EQ(run({"config", "set", "switch-type=한국통신(TDX-100)", "codec=u-law"}).status, kExitOk);
    EXPECT_TRUE(terminal.recordWrites().empty());
    EXPECT_EQ(terminal.get("commits"), "0");
}

// The words given after "config set" and a fragment that must appear on standard error.
struct BadAssignment {
    std::vector<std::string> arguments;
    std::string message;
};

TEST_F(LumictlConfig, BadNamesAndValuesAreRefusedBeforeAnythingIsSent) {
    testing::installTerminal("320");
    Terminal terminal = startTerminal("QBX320D", "bad");
    ASSERT_NE(terminal.simulator, nullptr);
    // Covers an unknown name, a missing '=', a bad value after a good one, both ends of a 1 to 16
    // range, a non-digit and a 17-digit number against 16, five digits against 4, settings this
    // model lacks, and no assignment at all.
    const std::vector<BadAssignment> cases{
        {{"colour=red"}, "unknown setting 'colour'"},
        {{"dialling"}, "'dialling' is not NAME=VALUE"},
        {{"codec=u-law", "switch-type=NI-1"}, "'NI-1' is not a value of switch-type"},
        {{"listening-volume=17"}, "listening-volume takes a step 1 to 16, not '17'"},
        {{"listening-volume=0"}, "listening-volume takes a step 1 to 16, not '0'"},
        {{"number1=02-1234"}, "number1 takes up to 16 digits"},
        {{"number1=01234567890123456"}, "number1 takes up to 16 digits"},
        {{"sub-number2=12345"}, "sub-number2 takes up to 4 digits"},
        {{"ring1=0"}, "ring1 takes a ring type 1 to 5"},
        {{"korvanis=aux"}, "this terminal has no setting korvanis"},
        {{"handset-volume=3"}, "this terminal has no setting handset-volume"},
        {{}, "config set needs at least one NAME=VALUE"},
    };
    // Each case runs as a fresh process with "config set" prepended to its words.
    for (const BadAssignment& bad : cases) {
        std::vector<std::string> arguments{"config", "set"};
        arguments.insert(arguments.end(), bad.arguments.begin(), bad.arguments.end());
        auto result = run(arguments);
        EXPECT_EQ(result.status, kExitUsage) << bad.message;
        EXPECT_TRUE(contains(result.err, bad.message)) << result.err;
        EXPECT_TRUE(result.out.empty());
    }
    // The terminal received nothing over all twelve refused runs, so each check happens before any
    // exchange with the terminal.
    EXPECT_EQ(terminal.get("received"), "0");
}

TEST_F(LumictlConfig, AChangeTheRecordWouldNotCarryIsRefusedAfterTheReadWithoutAWrite) {
    testing::installTerminal("320");
    Terminal terminal = startTerminal("QBX320D", "lost");
    ASSERT_NE(terminal.simulator, nullptr);
    // number3 is refused with a hint naming number-service=on, which it needs in order to be
    // carried by the record.
    auto result = run({"config", "set", "number3=0212345678"});
    EXPECT_EQ(result.status, kExitUsage);
    EXPECT_TRUE(contains(result.err, "number-service=on")) << result.err;
    // port-use=port1 together with number-service=on is refused with a hint naming
    // number-service=off.
    result = run({"config", "set", "number-service=on", "port-use=port1"});
    EXPECT_EQ(result.status, kExitUsage);
    EXPECT_TRUE(contains(result.err, "number-service=off")) << result.err;
    EXPECT_TRUE(terminal.recordWrites().empty());
}

// A fault request for the simulator, the exit status expected from lumictl, and the string-table
// id of the message it must print.
struct Refusal {
    std::string fault;
    int status;
    int message;
};

TEST_F(LumictlConfig, TheTerminalsRefusalsGiveTheProgramsMessagesAndTheirStatuses) {
    testing::installTerminal("320");
    Terminal terminal = startTerminal("QBX320D", "refusal");
    ASSERT_NE(terminal.simulator, nullptr);
    // Snapshot taken before any refusal, so the end of the test can prove none of them changed the
    // stored record.
    const auto before = terminal.storedRecord();
    // Each of the three write lines is made to fail in turn; the first error maps to try-again,
    // while the others and a plain NO map to a protocol error, each with the program's own
    // message.
    for (const Refusal& refusal : {Refusal{"reply AT#DNA ERROR1", kExitTryAgain, sqbxdset::text::kTelephoneInUse},
                                   Refusal{"reply AT#DNB ERROR2", kExitProtocol, sqbxdset::text::kNotEnoughData},
                                   Refusal{"reply AT#DN% ERROR3", kExitProtocol, sqbxdset::text::kChecksumError},
                                   Refusal{"reply AT#DN% NO", kExitProtocol, sqbxdset::text::kUnknownError}}) {
        ASSERT_TRUE(terminal.simulator->fault(refusal.fault));
        auto result = run({"config", "set", "dialling=enbloc"});
        EXPECT_EQ(result.status, refusal.status) << refusal.fault;
        EXPECT_TRUE(contains(result.err, programText(refusal.message))) << result.err;
        // Cleared after every case so that the next one meets only its own fault.
        ASSERT_TRUE(terminal.simulator->fault("clear"));
    }
    // An off-hook terminal also refuses, with the same status and message as the first write's
    // ERROR1 reply.
    ASSERT_TRUE(terminal.simulator->set("offhook", "1"));
    auto result = run({"config", "set", "dialling=enbloc"});
    EXPECT_EQ(result.status, kExitTryAgain);
    EXPECT_TRUE(contains(result.err, programText(sqbxdset::text::kTelephoneInUse)));
    EXPECT_EQ(terminal.storedRecord(), before);
}

TEST_F(LumictlConfig, WithoutATerminalTheReadFailsWithTheProgramsMessage) {
    testing::installTerminal("320");
    Terminal terminal = startTerminal("QBX320D", "silent");
    ASSERT_NE(terminal.simulator, nullptr);
    ASSERT_TRUE(terminal.simulator->fault("silence on"));
    auto result = run({"config", "show"});
    // With the simulator silenced the read of the record fails: unavailable status, the program's
    // no-record message, and nothing on standard output.
    EXPECT_EQ(result.status, kExitUnavailable);
    EXPECT_TRUE(contains(result.err, programText(sqbxdset::text::kNoRecord)));
    EXPECT_TRUE(result.out.empty());
}

TEST_F(LumictlConfig, BackupThenRestoreOnAnotherTerminalOfTheModelReproducesTheRecord) {
    testing::installTerminal("330");
    Terminal first = startTerminal("QBX330DX", "first");
    ASSERT_NE(first.simulator, nullptr);
    // Several settings are changed so the first terminal's record differs from a freshly started
    // simulator's.
    ASSERT_EQ(run({"config", "set", "korvanis=aux", "number-service=on", "number5=0311112222", "ring5=4",
                   "sub-numbers=on", "sub-number1=12", "listening-volume=3"})
                  .status,
              kExitOk);
    const auto file = rootFile("terminal.rec");
    ASSERT_EQ(run({"config", "backup", file.string()}).status, kExitOk);
    const auto kept = first.storedRecord();
    const std::string text = readText(file);
    // rfind(prefix, 0) == 0 tests that the text starts with the header and model lines followed by
    // a date line, whose value varies from run to run.
    EXPECT_EQ(text.rfind("LUMITRA-RECORD 1\nmodel QBX330DX\ndate ", 0), 0u) << text;
    ASSERT_EQ(first.simulator->stop(), 0);

    Terminal second = startTerminal("QBX330DX", "second");
    ASSERT_NE(second.simulator, nullptr);
    // The second terminal has to start with a different record, otherwise the equality after
    // restore would prove nothing.
    ASSERT_NE(second.storedRecord(), kept);
    EXPECT_EQ(run({"config", "restore", file.string()}).status, kExitOk);
    EXPECT_EQ(second.storedRecord(), kept);
    // The restore writes the whole record in one commit.
    EXPECT_EQ(second.get("commits"), "1");
}

TEST_F(LumictlConfig, ARestoreToAnotherModelOrFromABadFileIsRefusedAndSendsNothing) {
    testing::installTerminal("320");
    Terminal first = startTerminal("QBX320D", "made");
    ASSERT_NE(first.simulator, nullptr);
    const auto file = rootFile("qbx320d.rec");
    ASSERT_EQ(run({"config", "backup", file.string()}).status, kExitOk);
    const std::string good = readText(file);
    ASSERT_EQ(first.simulator->stop(), 0);

    testing::installTerminal("330");
    Terminal other = startTerminal("QBX330DX", "other");
    ASSERT_NE(other.simulator, nullptr);
    auto result = run({"config", "restore", file.string()});
    EXPECT_EQ(result.status, kExitDataError);
    // The model written in the file is checked against the connected terminal's model before
    // anything is sent.
    EXPECT_TRUE(contains(result.err, "record of a QBX320D; this terminal is a QBX330DX")) << result.err;

    std::string damaged = good;
    // Flips the character 20 places from the end between '0' and '1' (anything else becomes '0');
    // in the list below the model line is also rewritten to match this terminal, so only the
    // checksum can catch the file.
    damaged[damaged.size() - 20] = damaged[damaged.size() - 20] == '0' ? '1' : '0';
    std::string otherChecksum = good;
    // Overwrites the two characters after "checksum " with "00".
    otherChecksum.replace(otherChecksum.find("checksum ") + 9, 2, "00");
    const std::pair<std::string, std::string> files[] = {
        {damaged.replace(damaged.find("model QBX320D"), 13, "model QBX330DX"), "bad checksum"},
        {otherChecksum, "bad checksum"},
        {"LUMITRA-RECORD 1\nmodel QBX330DX\n", "no 'date' line"},
        {"record 00\n", "not a lumictl record file"},
        {good.substr(0, good.size() - 3) + "\n", "not 256 upper-case hexadecimal digits"},
    };
    for (const auto& [contents, message] : files) {
        writeText(file, contents);
        result = run({"config", "restore", file.string()});
        EXPECT_EQ(result.status, kExitDataError) << message;
        EXPECT_TRUE(contains(result.err, message)) << result.err;
    }
    // A file that does not exist gives the no-input status rather than a data error.
    result = run({"config", "restore", rootFile("missing.rec").string()});
    EXPECT_EQ(result.status, kExitNoInput);
    EXPECT_TRUE(contains(result.err, "cannot read")) << result.err;
    // Across every refused restore the second terminal received no command at all.
    EXPECT_EQ(other.get("received"), "0");
}

} // namespace
} // namespace lumitra::lumictl
