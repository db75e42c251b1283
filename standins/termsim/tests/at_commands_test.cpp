// The command set as a PC sees it over the line.

#include "terminal_fixture.h"

namespace termsim::test {
namespace {

using TermsimAtCommandsTest = TerminalTest;

// The count passed to exchange is the byte length of the expected answer: "OK" between two CR LF
// pairs is 6. The last two commands show leading newlines and noise before "AT" being ignored.
TEST_F(TermsimAtCommandsTest, AtIsAnsweredOkInAnyCaseAndAfterLineNoise) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    for (std::string_view command : {"AT\r", "at\r", "\n\nAT\r", "xyzAT\r"})
        EXPECT_EQ(exchange(*line, command, 6), resultLine("OK")) << visible(command);
}

// Reading exactly 14 bytes, 8 for the version line and 6 for OK, checks that the reader joins the
// single-byte chunks into one command.
TEST_F(TermsimAtCommandsTest, ACommandSentByteByByteIsAnsweredOnce) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    ASSERT_TRUE(line->writeByteByByte("AT#V\r"));
    EXPECT_EQ(line->read(14), resultLine("0262") + resultLine("OK"));
}

// The --firmware text paired with the four digits the version query should carry.
struct VersionCase {
    const char* option;
    const char* digits;
    friend std::ostream& operator<<(std::ostream& out, const VersionCase& c) { return out << c.option; }
};

class TermsimVersionTest : public TerminalTest, public ::testing::WithParamInterface<VersionCase> {};

// The version line is 8 bytes, four digits between CR LF pairs, so the digits start at offset 2.
// OK follows as a separate answer.
TEST_P(TermsimVersionTest, VersionAnswerCarriesTheFourDigitsInBytesThreeToSix) {
    auto terminal = startTerminal({"--firmware", GetParam().option});
    auto line = connect(*terminal);
    std::string version = exchange(*line, "AT#V\r", 8);
    ASSERT_EQ(version.size(), 8u);
    EXPECT_EQ(version.substr(2, 4), GetParam().digits);
    EXPECT_EQ(version, resultLine(GetParam().digits));
    EXPECT_EQ(line->read(6), resultLine("OK"));
}

// The cases show each part of the version padded to two digits, as "1.02" gives "0102". Test names
// use the digits, such as "v0262", because the dotted option text cannot appear in a name.
INSTANTIATE_TEST_SUITE_P(TermsimVersions, TermsimVersionTest,
                         ::testing::Values(VersionCase{"2.62", "0262"}, VersionCase{"10.20", "1020"},
                                           VersionCase{"1.02", "0102"}, VersionCase{"2.00", "0200"}),
                         [](const auto& testCase) { return std::string("v") + testCase.param.digits; });

struct IdentificationCase {
    const char* model;
    std::string answer;
    friend std::ostream& operator<<(std::ostream& out, const IdentificationCase& c) { return out << c.model; }
};

class TermsimIdentificationTest : public TerminalTest, public ::testing::WithParamInterface<IdentificationCase> {};

TEST_P(TermsimIdentificationTest, IdentificationNamesTheModel) {
    auto terminal = startTerminal({"--model", GetParam().model});
    auto line = connect(*terminal);
    // Reading exactly the expected size and comparing the visible forms makes control bytes
    // readable in a failure.
    EXPECT_EQ(visible(exchange(*line, "AT#I\r", GetParam().answer.size())), visible(GetParam().answer));
}

// The "150" case names a model by its code, and the answer still gives the full name.
INSTANTIATE_TEST_SUITE_P(
    TermsimModels, TermsimIdentificationTest,
    ::testing::Values(IdentificationCase{"QBX320D", resultLine("QBX320D") + resultLine("OK")},
                      IdentificationCase{"QBX330DX", resultLine("QBX330DX") + resultLine("OK")},
                      IdentificationCase{"QP9000DLX", resultLine("QP9000DLX") + resultLine("OK")},
                      IdentificationCase{"150", resultLine("QBX150D") + resultLine("OK")},
                      IdentificationCase{"QBX400D", resultLine("QBX400D") + resultLine("OK")},
                      // The QBX310D's firmware has no identification query.
                      IdentificationCase{"QBX310D", resultLine("ERROR")}),
    [](const auto& testCase) { return std::string("model") + testCase.param.model; });

// Two separate simulators are started so that each memory variant answers on its own line.
TEST_F(TermsimAtCommandsTest, MemoryQueryTellsTheVariant) {
    auto standard = startTerminal();
    auto fourMegabytes = startTerminal({"--memory", "4M"});
    auto standardLine = connect(*standard);
    auto fourMegabytesLine = connect(*fourMegabytes);
    EXPECT_EQ(exchange(*fourMegabytesLine, "AT#R\r", 14), "\r\nA040\r\n" + resultLine("OK"));
    std::string standardAnswer = exchange(*standardLine, "AT#R\r", 14);
    // The standard answer is only checked to differ from the 4M line, with the same OK after it.
    EXPECT_NE(standardAnswer.substr(0, 8), "\r\nA040\r\n");
    EXPECT_EQ(standardAnswer.substr(8), resultLine("OK"));

    // A change made through control applies to the next query on the open line.
    ASSERT_TRUE(standard->set("memory", "4M"));
    EXPECT_EQ(exchange(*standardLine, "AT#R\r", 14), "\r\nA040\r\n" + resultLine("OK"));
}

TEST_F(TermsimAtCommandsTest, ProtocolCommandsSelectZeroOrFive) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    EXPECT_EQ(exchange(*line, "ATB5\r", 6), resultLine("OK"));
    EXPECT_EQ(terminal->get("protocol"), "5");
    EXPECT_EQ(exchange(*line, "ATB0\r", 6), resultLine("OK"));
    EXPECT_EQ(terminal->get("protocol"), "0");
    // A rejected selection answers ERROR, 9 bytes, and keeps the previous protocol.
    EXPECT_EQ(exchange(*line, "ATB3\r", 9), resultLine("ERROR"));
    EXPECT_EQ(terminal->get("protocol"), "0");
}

TEST_F(TermsimAtCommandsTest, UnknownAndOverlongCommandsAreErrors) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    EXPECT_EQ(exchange(*line, "AT#Q\r", 9), resultLine("ERROR"));
    // 300 digits make the reader report an overlong line. The following AT shows the reader back
    // in step.
    EXPECT_EQ(exchange(*line, "AT" + std::string(300, '1') + "\r", 9), resultLine("ERROR"));
    // The terminal is still in step after the long line.
    EXPECT_EQ(exchange(*line, "AT\r", 6), resultLine("OK"));
}

TEST_F(TermsimAtCommandsTest, AnswersLeftUnreadAreGoneWhenThePcReopensThePort) {
    auto terminal = startTerminal();
    {
        auto line = connect(*terminal);
        ASSERT_TRUE(line->write("AT#I\r"));
        // Read only the identification, as the firmware program does.
        EXPECT_EQ(line->read(11), resultLine("QBX320D"));
        // 17 is the 11-byte identification line plus the 6-byte OK. Waiting for it ensures the
        // unread OK was sent before the line is closed.
        ASSERT_TRUE(terminal->awaitValue("sent", "17"));
    }
    // Waiting until the simulator sees the close means the reopen is a fresh connection. A
    // leftover OK would then appear where the version line is expected.
    ASSERT_TRUE(terminal->awaitValue("line", "closed"));
    auto line = connect(*terminal);
    EXPECT_EQ(exchange(*line, "AT#V\r", 8), resultLine("0262"));
}

} // namespace
} // namespace termsim::test
