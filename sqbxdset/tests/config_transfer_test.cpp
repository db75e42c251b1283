/*
 * Tests reading and writing the terminal's configuration record through a scripted terminal mapped
 * onto COM2. A read sends AT#LD, optionally after a switch defaults command, and expects the
 * record's hex text followed by OK. A write sends the changed record in two halves plus a commit
 * line carrying a checksum, then maps the terminal's replies to a ConfigSetResult. Parameterised
 * cases cover malformed record answers and each kind of refused write. The last test ties each
 * write result to its string-table message.
 */
#include "lumitra/sqbxdset/config_transfer.h"

#include <gtest/gtest.h>

#include <numeric>

#include "lumitra/devicelink/port_lookup.h"
#include "lumitra/platform/registry.h"
#include "lumitra/platform/serial.h"
#include "lumitra/sqbxdset/record_codec.h"
#include "lumitra/sqbxdset/save_result.h"
#include "lumitra/sqbxdset/string_table.h"
#include "sample_records.h"
#include "scripted_terminal.h"

namespace lumitra::sqbxdset {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedTerminal;

// Registry key under which SetUp installs the QBX320D terminal, so that ConfigGet can find its
// port.
constexpr std::string_view kQbx320dKey = "Enum\\KORVANIS\\SQBX320D\\000";

// A record that reads back to itself, with something in every byte.
ConfigRecord sampleRecord() { return testing::canonicalRecord(); }

// Test parameter names may hold only letters, digits and underscores, so the spaces in case names
// become underscores.
template <typename Case>
std::string nameOfCase(const ::testing::TestParamInfo<Case>& parameter) {
    std::string name = parameter.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

class SqbxdsetTransfer : public ::testing::Test {
protected:
    void SetUp() override { testing::installTerminal("320", kQbx320dKey, "COM2"); }

    // Starts a terminal answering the record read with `recordAnswer` and
    // every other line with the next of `replies` (then "OK").
    void startTerminal(std::string recordAnswer, std::vector<std::string> replies = {}) {
        // The record read always gets recordAnswer without using up a reply. Every other line
        // takes the next scripted reply, and once the replies run out each line gets OK.
        terminal_ = std::make_unique<ScriptedTerminal>(
            [recordAnswer = std::move(recordAnswer), replies = std::move(replies), next = size_t{0}](
                const std::string& line) mutable -> std::string {
                if (line == "AT#LD") return recordAnswer;
                if (next < replies.size()) return replies[next++];
                return ScriptedTerminal::ok();
            });
        // From here on, opening COM2 reaches the scripted terminal's device.
        ASSERT_TRUE(platform::SerialPort::mapPort("COM2", terminal_->device()));
    }

    static std::string recordAnswerFor(const ConfigRecord& record) {
        return encodeTransferText(record) + ScriptedTerminal::ok();
    }

    // Decodes the record through AtGet as a read would, but without the terminal, so write tests
    // start from a loaded state; recordLoaded is set here by hand.
    ConfigState loadedState(const ConfigRecord& record) {
        ConfigState state;
        EXPECT_EQ(AtGet(encodeTransferText(record), state), TransferTextError::None);
        state.recordLoaded = true;
        return state;
    }

    std::unique_ptr<ScriptedTerminal> terminal_;
};

TEST_F(SqbxdsetTransfer, ConfigGetReadsAndDecodesTheRecord) {
    const ConfigRecord record = sampleRecord();
    startTerminal(recordAnswerFor(record));
    ConfigState state;
    EXPECT_EQ(ConfigGet(state), ConfigGetError::None);
    EXPECT_TRUE(state.recordLoaded);
    EXPECT_EQ(state.lastRead, record);
    ASSERT_TRUE(state.settings.has_value());
    EXPECT_EQ(*state.settings, readWorkingSettings(record, PageVariant::Standard));
    // A plain read sends nothing but AT#LD and takes port index 1, the COM2 installed in SetUp.
    EXPECT_EQ(terminal_->lines(), std::vector<std::string>{"AT#LD"});
    EXPECT_EQ(state.portIndex, 1);
}

TEST_F(SqbxdsetTransfer, ConfigGetSendsTheDefaultsCommandFirst) {
    // A selection page that reports HanaroTdx100 as selected makes the read send AT!111 before
    // AT#LD.
    struct HanaroSelected : devicelink::SwitchTypeSelection {
        bool isSelected(devicelink::SwitchType type) const override {
            return type == devicelink::SwitchType::HanaroTdx100;
        }
    } page;
    startTerminal(recordAnswerFor(sampleRecord()));
    ConfigState state;
    EXPECT_EQ(ConfigGet(state, SwitchDefaults{&page}), ConfigGetError::None);
    EXPECT_EQ(terminal_->lines(), (std::vector<std::string>{"AT!111", "AT#LD"}));

    // The terminal keeps every line across calls, so index 2 is the first line of this second
    // read. With no page, the defaults command is AT#DNJH.
    EXPECT_EQ(ConfigGet(state, SwitchDefaults{nullptr}), ConfigGetError::None);
    EXPECT_EQ(terminal_->lines().at(2), "AT#DNJH");
}

TEST_F(SqbxdsetTransfer, RefusedDefaultsEndTheReadBeforeTheRecord) {
    // ERROR2 in answer to the defaults command ends the read before AT#LD is sent.
    startTerminal(recordAnswerFor(sampleRecord()), {ScriptedTerminal::reply("ERROR2")});
    ConfigState state;
    EXPECT_EQ(ConfigGet(state, SwitchDefaults{nullptr}), ConfigGetError::DefaultsRefused);
    EXPECT_FALSE(state.recordLoaded);
    EXPECT_EQ(terminal_->lines(), std::vector<std::string>{"AT#DNJH"});
}

struct BadAnswer {
    const char* name;
    std::string answer;
    ConfigGetError expected;
};

std::ostream& operator<<(std::ostream& out, const BadAnswer& answer) { return out << answer.name; }

class SqbxdsetBadRecordAnswer : public SqbxdsetTransfer, public ::testing::WithParamInterface<BadAnswer> {};

TEST_P(SqbxdsetBadRecordAnswer, LeavesTheRecordUnloadedAndTheSettingsAsTheyWere) {
    ConfigState state = loadedState(sampleRecord());
    const WorkingSettings before = *state.settings;
    startTerminal(GetParam().answer);
    // Short budgets stop the silent and unfinished answers from holding up the test for the full
    // waits.
    const ConfigGetBudgets budgets{.record = 300ms, .reply = 300ms};
    EXPECT_EQ(ConfigGet(state, std::nullopt, budgets), GetParam().expected);
    // A failed read clears the loaded flag but keeps the earlier settings and the last read
    // record.
    EXPECT_FALSE(state.recordLoaded);
    EXPECT_EQ(*state.settings, before);
    EXPECT_EQ(state.lastRead, sampleRecord());
}

// Returns the hex text of an all-zero record with one character replaced.
std::string hexWithCharacter(size_t position, char c) {
    std::string text = encodeTransferText(ConfigRecord{});
    text[position] = c;
    return text;
}

// A malformed character, including a lower-case digit or a line end, gives BadRecord. Too few
// characters, or no answer at all, gives ShortAnswer. A full record followed by ERROR2, or by
// nothing, gives ReplyNotOk.
INSTANTIATE_TEST_SUITE_P(
    Answers, SqbxdsetBadRecordAnswer,
    ::testing::Values(
        BadAnswer{"lower case", hexWithCharacter(10, 'a') + ScriptedTerminal::ok(), ConfigGetError::BadRecord},
        BadAnswer{"not hexadecimal", hexWithCharacter(255, 'Z') + ScriptedTerminal::ok(), ConfigGetError::BadRecord},
        BadAnswer{"line end inside", hexWithCharacter(64, '\n') + ScriptedTerminal::ok(),
                  ConfigGetError::BadRecord},
        BadAnswer{"short record", std::string(200, '0') + ScriptedTerminal::ok(), ConfigGetError::ShortAnswer},
        BadAnswer{"silence", "", ConfigGetError::ShortAnswer},
        BadAnswer{"error result", encodeTransferText(ConfigRecord{}) + ScriptedTerminal::reply("ERROR2"),
                  ConfigGetError::ReplyNotOk},
        BadAnswer{"no result", encodeTransferText(ConfigRecord{}), ConfigGetError::ReplyNotOk}),
    nameOfCase<BadAnswer>);

TEST_F(SqbxdsetTransfer, ConfigGetWithoutTerminalKeysFindsNoPort) {
    // With the terminal's registry key removed, no port is found and nothing is sent.
    platform::deleteRegistryKey(platform::Hive::LocalMachine, "Enum\\KORVANIS\\SQBX320D\\0001");
    startTerminal(recordAnswerFor(sampleRecord()));
    ConfigState state;
    EXPECT_EQ(ConfigGet(state), ConfigGetError::NoPort);
    EXPECT_TRUE(terminal_->lines().empty());
}

TEST_F(SqbxdsetTransfer, ConfigGetFindsNoPortWhileAnotherProgramHoldsIt) {
    startTerminal(recordAnswerFor(sampleRecord()));
    // While another handle holds COM2 the read reports NoPort; once that handle is released, the
    // same read succeeds.
    auto holder = platform::SerialPort::open("COM2");
    ASSERT_NE(holder, nullptr);
    ConfigState state;
    EXPECT_EQ(ConfigGet(state), ConfigGetError::NoPort);
    holder.reset();
    EXPECT_EQ(ConfigGet(state), ConfigGetError::None);
}

TEST_F(SqbxdsetTransfer, UnchangedSettingsSendNothing) {
    startTerminal(recordAnswerFor(sampleRecord()));
    const ConfigState state = loadedState(sampleRecord());
    // Settings equal to the record that was read produce no lines at all.
    EXPECT_EQ(ConfigSet(state), ConfigSetResult::Unchanged);
    EXPECT_TRUE(terminal_->lines().empty());
}

TEST_F(SqbxdsetTransfer, ChangedSettingsAreWrittenInTwoHalvesAndCommitted) {
    startTerminal(recordAnswerFor(sampleRecord()));
    ConfigState state = loadedState(sampleRecord());
    // The switch type lands in byte 0. The subscriber number is packed two digits to a byte from
    // byte 28 onward and padded with 0xFF to eight bytes.
    state.settings->switchType = 4;
    state.settings->subscriberNumbers[0] = "0212345678";
    EXPECT_EQ(ConfigSet(state), ConfigSetResult::Written);

    ConfigRecord expected = sampleRecord();
    expected[0] = 4;
    const uint8_t number[] = {0x02, 0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0xFF};
    // Confirms that the new switch type really changes byte 0, so a write is needed.
    ASSERT_NE(expected[0], sampleRecord()[0]);
    std::copy(std::begin(number), std::end(number), expected.begin() + 28);
    const std::string hex = encodeTransferText(expected);
    // The checksum is the sum of the first 120 bytes; only its low eight bits are sent, as two hex
    // characters.
    const unsigned sum = std::accumulate(expected.begin(), expected.begin() + 120, 0u);
    const std::vector<std::string> lines = terminal_->lines();
    ASSERT_EQ(lines.size(), 3u);
    // Each half carries 120 hex characters: bytes 0 to 59 in the first, then bytes 60 to 119 in
    // the second.
    EXPECT_EQ(lines[0], "AT#DNA" + hex.substr(0, 120));
    EXPECT_EQ(lines[1], "AT#DNB" + hex.substr(120, 120));
    EXPECT_EQ(lines[2], "AT#DN%" + hexByte(static_cast<uint8_t>(sum)));
    // The record last read stays the one the terminal gave.
    EXPECT_EQ(state.lastRead, sampleRecord());
}

// Replies are given to the write lines in order; linesSent is how many lines the terminal received
// before the write ended.
struct Refusal {
    const char* name;
    std::vector<std::string> replies;
    ConfigSetResult expected;
    size_t linesSent;
};

std::ostream& operator<<(std::ostream& out, const Refusal& refusal) { return out << refusal.name; }

class SqbxdsetWriteRefused : public SqbxdsetTransfer, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SqbxdsetWriteRefused, EndsTheWriteWithTheTerminalsResult) {
    startTerminal(recordAnswerFor(sampleRecord()), GetParam().replies);
    ConfigState state = loadedState(sampleRecord());
    // Flipping the codec makes the settings differ from the record, so ConfigSet has something to
    // write.
    state.settings->codec = state.settings->codec == Codec::ALaw ? Codec::ULaw : Codec::ALaw;
    EXPECT_EQ(ConfigSet(state, 300ms), GetParam().expected);
    EXPECT_EQ(terminal_->lines().size(), GetParam().linesSent);
}

const std::string kOk = ScriptedTerminal::ok();

// ERROR1, ERROR2 and ERROR3 end the write at the first half, the second half and the commit
// respectively. A lower-case error3 is still read as a checksum error. NO, a bare ERROR, or
// silence all count as unknown replies.
INSTANTIATE_TEST_SUITE_P(
    Replies, SqbxdsetWriteRefused,
    ::testing::Values(
        Refusal{"telephone in use", {ScriptedTerminal::reply("ERROR1")}, ConfigSetResult::TelephoneInUse, 1},
        Refusal{"not enough data", {kOk, ScriptedTerminal::reply("ERROR2")}, ConfigSetResult::NotEnoughData, 2},
        Refusal{"checksum", {kOk, kOk, ScriptedTerminal::reply("ERROR3")}, ConfigSetResult::ChecksumError, 3},
        Refusal{"lower case", {ScriptedTerminal::reply("error3")}, ConfigSetResult::ChecksumError, 1},
        Refusal{"two characters", {kOk, ScriptedTerminal::reply("NO")}, ConfigSetResult::UnknownReply, 2},
        Refusal{"unknown", {ScriptedTerminal::reply("ERROR")}, ConfigSetResult::UnknownReply, 1},
        Refusal{"silence", {kOk, kOk, ""}, ConfigSetResult::UnknownReply, 3}),
    nameOfCase<Refusal>);

TEST_F(SqbxdsetTransfer, WriteWithoutPortIsALocalFailure) {
    startTerminal(recordAnswerFor(sampleRecord()));
    ConfigState state = loadedState(sampleRecord());
    state.settings->dialling = state.settings->dialling == DiallingMethod::Enbloc ? DiallingMethod::Overlap
                                                                                   : DiallingMethod::Enbloc;
    // Holding COM2 stops the write before any line is sent, which counts as a local failure.
    auto holder = platform::SerialPort::open("COM2");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(ConfigSet(state), ConfigSetResult::LocalFailure);
    EXPECT_TRUE(terminal_->lines().empty());
}

TEST(SqbxdsetWriteCommands, CommitLineCarriesTheChecksumInTwoCharacters) {
    ConfigRecord record{};
    record[0] = 0x05;
    record[119] = 0x05;
    // Bytes 0 and 119 sum to 0x0A; byte 120 lies past the 120 bytes that are sent.
    record[120] = 0xEE;  // not sent, not summed
    const WriteCommands commands = writeCommandsFor(record);
    EXPECT_EQ(commands.commit, "AT#DN%0A\r");
    // AT#DNA or AT#DNB, plus 120 hex characters and a carriage return, makes 127 characters.
    EXPECT_EQ(commands.firstHalf.size(), 127u);
    EXPECT_EQ(commands.secondHalf.size(), 127u);
    EXPECT_EQ(commands.firstHalf.substr(0, 8), "AT#DNA05");
    EXPECT_EQ(commands.secondHalf.substr(commands.secondHalf.size() - 3), "05\r");
}

TEST(SqbxdsetSaveMessages, EachResultHasItsMessage) {
    const std::pair<ConfigSetResult, std::string_view> rows[] = {
        {ConfigSetResult::TelephoneInUse, "전화기 사용 중에는 설정이 불가능합니다. "},
        {ConfigSetResult::NotEnoughData, "DATA가 부족합니다."},
        {ConfigSetResult::ChecksumError, "CHECK SUM 에러입니다."},
        {ConfigSetResult::UnknownReply, "알수 없는 에러입니다."},
        {ConfigSetResult::LocalFailure, "알수 없는 에러입니다."},
    };
    // Unknown replies and local failures share the unknown-error text, and successful results have
    // no message.
    for (const auto& [result, message] : rows) {
        const auto id = saveMessageFor(result);
        ASSERT_TRUE(id.has_value()) << toString(result);
        EXPECT_EQ(loadString(*id), message);
    }
    EXPECT_FALSE(saveMessageFor(ConfigSetResult::Written).has_value());
    EXPECT_FALSE(saveMessageFor(ConfigSetResult::Unchanged).has_value());
}

}  // namespace
}  // namespace lumitra::sqbxdset
