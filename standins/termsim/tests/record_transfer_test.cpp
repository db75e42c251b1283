// Reading and writing the configuration record over the line, as the
// configuration program does.

#include "terminal_fixture.h"

namespace termsim::test {
namespace {

using TermsimRecordTransferTest = TerminalTest;

// A record as a user's save would change it: switch type, multiple numbers
// on, a subscriber number, and a byte of the terminal's own part (which the
// PC never sends, so it must not change).
Record edited(Record record) {
    // Byte 0 is the switch type; a later test relies on it being 3 here.
    record[0] = 3;
    record[6] = 1;
    const uint8_t number[] = {0x02, 0x12, 0x34, 0x56, 0x7F, 0xFF, 0xFF, 0xFF};
    // The number fills the 8 bytes from 28 to 35. Its 0x7F and 0xFF bytes give the hex form
    // upper-case letters.
    std::copy(std::begin(number), std::end(number), record.begin() + 28);
    // XOR with a non-zero value always changes the byte, whatever it held.
    record[125] ^= 0x5A;
    return record;
}

Record withTerminalPartOf(Record record, const Record& original) {
    // From byte 120 to the end is the terminal's own part. A committed write leaves it as it was,
    // so the expected record takes it from the original.
    std::copy(original.begin() + 120, original.end(), record.begin() + 120);
    return record;
}

TEST_F(TermsimRecordTransferTest, ReadGivesTheRecordKeptInTheFile) {
    auto terminal = startTerminal({"--record", file("record.bin").string()});
    auto line = connect(*terminal);
    // 262 bytes: 256 upper-case hex digits for the 128-byte record, then the 6-byte OK.
    std::string answer = exchange(*line, "AT#LD\r", 262);
    ASSERT_EQ(answer.size(), 262u);
    EXPECT_EQ(answer.substr(256), resultLine("OK"));
    auto record = recordFromHex(answer.substr(0, 256));
    ASSERT_TRUE(record) << "not 256 upper-case hex digits: " << answer.substr(0, 256);
    EXPECT_EQ(std::vector<uint8_t>(record->begin(), record->end()), fileBytes(file("record.bin")));
    EXPECT_EQ(terminal->get("record"), answer.substr(0, 256));
}

TEST_F(TermsimRecordTransferTest, WriteWithMatchingChecksumCommitsAndSurvivesARestart) {
    auto terminal = startTerminal({"--record", file("record.bin").string()});
    auto line = connect(*terminal);
    auto original = readRecord(*line);
    ASSERT_TRUE(original);
    Record wanted = edited(*original);

    // A write is three commands: two halves and a commit. Each one is answered OK on its own.
    RecordWrite write = recordWriteOf(wanted);
    EXPECT_EQ(exchange(*line, write.firstHalf, 6), resultLine("OK"));
    EXPECT_EQ(exchange(*line, write.secondHalf, 6), resultLine("OK"));
    EXPECT_EQ(exchange(*line, write.commit, 6), resultLine("OK"));

    Record stored = withTerminalPartOf(wanted, *original);
    EXPECT_EQ(readRecord(*line), stored);
    EXPECT_EQ(terminal->get("commits"), "1");
    EXPECT_EQ(fileBytes(file("record.bin")), std::vector<uint8_t>(stored.begin(), stored.end()));

    // The line is closed and the terminal stopped with exit status 0 before a second terminal
    // starts on the same file. The record read back must therefore come from the file.
    line.reset();
    ASSERT_EQ(terminal->stop(), 0);
    auto restarted = startTerminal({"--record", file("record.bin").string()});
    auto newLine = connect(*restarted);
    EXPECT_EQ(readRecord(*newLine), stored);
}

TEST_F(TermsimRecordTransferTest, WriteSentInSmallPiecesCommitsToo) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    auto original = readRecord(*line);
    ASSERT_TRUE(original);
    RecordWrite write = recordWriteOf(edited(*original));
    // All three commands go out as one stream, one byte per write. The simulator has to assemble
    // each command from single bytes, and the 18 bytes back are three OKs in order.
    ASSERT_TRUE(line->writeByteByByte(write.firstHalf + write.secondHalf + write.commit));
    EXPECT_EQ(line->read(18), resultLine("OK") + resultLine("OK") + resultLine("OK"));
    EXPECT_EQ(readRecord(*line), withTerminalPartOf(edited(*original), *original));
}

TEST_F(TermsimRecordTransferTest, ChecksumMismatchIsError3AndKeepsTheRecord) {
    auto terminal = startTerminal({"--record", file("record.bin").string()});
    auto line = connect(*terminal);
    auto original = readRecord(*line);
    ASSERT_TRUE(original);
    // Each offset makes the commit's checksum disagree with the halves. The halves are still
    // accepted; only the commit is refused.
    for (int offset : {1, -1, 128}) {
        RecordWrite write = recordWriteOf(edited(*original), offset);
        EXPECT_EQ(exchange(*line, write.firstHalf, 6), resultLine("OK"));
        EXPECT_EQ(exchange(*line, write.secondHalf, 6), resultLine("OK"));
        // resultLine("ERROR3") is 10 bytes: "\r\n", six letters and digits, "\r\n".
        EXPECT_EQ(exchange(*line, write.commit, 10), resultLine("ERROR3")) << "checksum off by " << offset;
    }
    // Three refused commits leave the record, the file and the commit count as they were.
    EXPECT_EQ(readRecord(*line), original);
    EXPECT_EQ(fileBytes(file("record.bin")), std::vector<uint8_t>(original->begin(), original->end()));
    EXPECT_EQ(terminal->get("commits"), "0");
}

// Names a case and says which halves are sent before the commit.
struct MissingHalfCase {
    const char* name;
    bool sendFirst;
    bool sendSecond;
    friend std::ostream& operator<<(std::ostream& out, const MissingHalfCase& c) { return out << c.name; }
};

class TermsimMissingHalfTest : public TerminalTest, public ::testing::WithParamInterface<MissingHalfCase> {};

TEST_P(TermsimMissingHalfTest, CommitWithoutBothHalvesIsError2) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    auto original = readRecord(*line);
    ASSERT_TRUE(original);
    RecordWrite write = recordWriteOf(edited(*original));
    if (GetParam().sendFirst) {
        EXPECT_EQ(exchange(*line, write.firstHalf, 6), resultLine("OK"));
    }
    if (GetParam().sendSecond) {
        EXPECT_EQ(exchange(*line, write.secondHalf, 6), resultLine("OK"));
    }
    EXPECT_EQ(exchange(*line, write.commit, 10), resultLine("ERROR2"));
    EXPECT_EQ(readRecord(*line), original);
}

// The name lambda turns each case into a test name of its own, such as OnlyFirst.
INSTANTIATE_TEST_SUITE_P(TermsimHalves, TermsimMissingHalfTest,
                         ::testing::Values(MissingHalfCase{"OnlyFirst", true, false},
                                           MissingHalfCase{"OnlySecond", false, true},
                                           MissingHalfCase{"Neither", false, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(TermsimRecordTransferTest, ACommitEndsTheWriteSoItsHalvesCannotBeCommittedAgain) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    auto original = readRecord(*line);
    ASSERT_TRUE(original);
    RecordWrite write = recordWriteOf(edited(*original));
    // All three commands are written at once, and the three answers come back in order.
    EXPECT_EQ(exchange(*line, write.firstHalf + write.secondHalf + write.commit, 18),
              resultLine("OK") + resultLine("OK") + resultLine("OK"));
    // The commit used up both halves, so a second commit fails with ERROR2, as if no half had been
    // sent.
    EXPECT_EQ(exchange(*line, write.commit, 10), resultLine("ERROR2"));
}

TEST_F(TermsimRecordTransferTest, MalformedHalvesAreRefused) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    auto original = readRecord(*line);
    ASSERT_TRUE(original);
    // The edited half holds 0x7F and 0xFF, so it has letters to lower.
    Record wanted = edited(*original);
    // 60 bytes make 120 hex digits.
    std::string firstHalfHex = hexOf(wanted.data(), 60);
    std::string lowerCase = firstHalfHex;
    for (char& c : lowerCase)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // 118 digits, one byte short, gives ERROR2. Two extra digits, or the right length in lower
    // case, gives ERROR (9 bytes).
    EXPECT_EQ(exchange(*line, "AT#DNA" + firstHalfHex.substr(0, 118) + "\r", 10), resultLine("ERROR2"));
    EXPECT_EQ(exchange(*line, "AT#DNA" + firstHalfHex + "00\r", 9), resultLine("ERROR"));
    ASSERT_NE(lowerCase, firstHalfHex);
    EXPECT_EQ(exchange(*line, "AT#DNA" + lowerCase + "\r", 9), resultLine("ERROR"));
    // No malformed half is kept.
    EXPECT_EQ(terminal->get("halves"), "none");
}

struct OffHookCase {
    const char* name;
    std::string command;
    friend std::ostream& operator<<(std::ostream& out, const OffHookCase& c) { return out << c.name; }
};

class TermsimOffHookTest : public TerminalTest, public ::testing::WithParamInterface<OffHookCase> {};

TEST_P(TermsimOffHookTest, SettingsCannotChangeWhileATelephoneIsInUse) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    auto original = readRecord(*line);
    ASSERT_TRUE(original);
    RecordWrite write = recordWriteOf(edited(*original));
    // An empty command in a case stands for the write's first half.
    std::string command = GetParam().command.empty() ? write.firstHalf : GetParam().command;

    ASSERT_TRUE(terminal->set("offhook", "1"));
    // While off hook, the command is refused with ERROR1 and the record stays as it was.
    EXPECT_EQ(exchange(*line, command, 10), resultLine("ERROR1"));
    EXPECT_EQ(readRecord(*line), original);

    ASSERT_TRUE(terminal->set("offhook", "0"));
    // Back on hook, only the first-half case sends its command again and expects OK.
    if (GetParam().command.empty()) {
        EXPECT_EQ(exchange(*line, command, 6), resultLine("OK"));
    }
}

INSTANTIATE_TEST_SUITE_P(TermsimCommands, TermsimOffHookTest,
                         ::testing::Values(OffHookCase{"FirstHalf", ""}, OffHookCase{"Defaults", "AT!101\r"},
                                           OffHookCase{"DefaultsKeepingSwitchType", "AT#DNJH\r"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(TermsimRecordTransferTest, TelephoneTakenUpBetweenTheHalvesAndTheCommitRefusesTheCommit) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    auto original = readRecord(*line);
    ASSERT_TRUE(original);
    RecordWrite write = recordWriteOf(edited(*original));
    // Both halves are accepted while the telephone is down; taking it up only before the commit is
    // what gets refused.
    EXPECT_EQ(exchange(*line, write.firstHalf + write.secondHalf, 12), resultLine("OK") + resultLine("OK"));
    ASSERT_TRUE(terminal->set("offhook", "1"));
    EXPECT_EQ(exchange(*line, write.commit, 10), resultLine("ERROR1"));
    EXPECT_EQ(readRecord(*line), original);
}

struct DefaultsCase {
    const char* command;
    uint8_t switchType;
    friend std::ostream& operator<<(std::ostream& out, const DefaultsCase& c) { return out << c.command; }
};

class TermsimSwitchDefaultsTest : public TerminalTest, public ::testing::WithParamInterface<DefaultsCase> {};

// The factory record of a fresh terminal of the same model is the reference
// for every byte the switch type does not decide.
TEST_P(TermsimSwitchDefaultsTest, DefaultsSetTheSwitchTypeAndFactoryValues) {
    // A second terminal of the same model, started without a record file, supplies the factory
    // record.
    auto fresh = startTerminal({"--model", "QP9000DLX"});
    auto freshLine = connect(*fresh);
    auto factory = readRecord(*freshLine);
    ASSERT_TRUE(factory);

    auto terminal = startTerminal({"--model", "QP9000DLX", "--record", file("record.bin").string()});
    auto line = connect(*terminal);
    Record customised = edited(*factory);
    // 7 is not among the switch types the cases expect, so the defaults command has to overwrite
    // it.
    customised[0] = 7;
    ASSERT_TRUE(terminal->set("record", hexOf(customised.data(), customised.size())));

    EXPECT_EQ(exchange(*line, std::string("AT") + GetParam().command + "\r", 6), resultLine("OK"));
    auto defaults = readRecord(*line);
    ASSERT_TRUE(defaults);
    EXPECT_EQ((*defaults)[0], GetParam().switchType);
    // Bytes 0 and 1 are left out; from byte 2 on, the record must equal the factory one.
    EXPECT_TRUE(std::equal(defaults->begin() + 2, defaults->end(), factory->begin() + 2));
    // The defaults are also written to the record file.
    EXPECT_EQ(fileBytes(file("record.bin")), std::vector<uint8_t>(defaults->begin(), defaults->end()));
}

// The name drops the command's '!': "!101" becomes at101.
INSTANTIATE_TEST_SUITE_P(TermsimSwitchTypes, TermsimSwitchDefaultsTest,
                         ::testing::Values(DefaultsCase{"!101", 1}, DefaultsCase{"!102", 0}, DefaultsCase{"!103", 2},
                                           DefaultsCase{"!104", 3}, DefaultsCase{"!111", 4}),
                         [](const auto& testCase) { return std::string("at") + (testCase.param.command + 1); });

TEST_F(TermsimRecordTransferTest, DefaultsWithoutASwitchTypeKeepTheStoredOne) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    auto factory = readRecord(*line);
    ASSERT_TRUE(factory);
    Record customised = edited(*factory);
    // Checked so that the later test of byte 0 proves the stored switch type was kept.
    ASSERT_EQ(customised[0], 3);
    ASSERT_TRUE(terminal->set("record", hexOf(customised.data(), customised.size())));

    EXPECT_EQ(exchange(*line, "AT#DNJH\r", 6), resultLine("OK"));
    auto defaults = readRecord(*line);
    ASSERT_TRUE(defaults);
    EXPECT_EQ((*defaults)[0], 3);
    EXPECT_TRUE(std::equal(defaults->begin() + 2, defaults->end(), factory->begin() + 2));
    // !109 is not a defaults command and is answered ERROR.
    EXPECT_EQ(exchange(*line, "AT!109\r", 9), resultLine("ERROR"));
}

TEST_F(TermsimRecordTransferTest, ARecordFileOfTheWrongSizeStopsTheStart) {
    {
        std::ofstream out(file("record.bin"), std::ios::binary);
        out << "short";
    }
    // The launch is built by hand so the refused start shows directly as Simulator::start failing.
    Launch launch;
    launch.arguments = {"--record", file("record.bin").string()};
    launch.environment = {{"LUMITRA_ROOT", (directory.path() / "env").string()}};
    EXPECT_FALSE(Simulator::start(launch));
    // The refused start leaves the short file unchanged at 5 bytes.
    EXPECT_EQ(fileBytes(file("record.bin")).size(), 5u);
}

} // namespace
} // namespace termsim::test
