// Replies chosen by a test ("fault reply"): the next commands of a kind get
// the chosen result and are not carried out.

#include "terminal_fixture.h"

#include "transcript.h"

namespace termsim::test {
namespace {

using TermsimReplyFaultsTest = TerminalTest;

// With a commit reply fault set, a write of the record with bytes 0 and 28 changed is checked in
// two phases. First, both halves are acknowledged, but the commit answers ERROR3, and the record
// read back, the record file and the commit count all stay as they were. Then the same three
// lines, sent again in one write, each answer OK and the commit count becomes 1, so the fault
// answered exactly one commit.
TEST_F(TermsimReplyFaultsTest, ACommitAnsweredError3ChangesNothingAndTheNextWriteCommits) {
    auto terminal = startTerminal({"--record", file("record.bin").string()});
    auto line = connect(*terminal);
    auto original = readRecord(*line);
    ASSERT_TRUE(original);
    Record wanted = *original;
    wanted[0] = 1;
    wanted[28] = 0x05;
    RecordWrite write = recordWriteOf(wanted);

    ASSERT_TRUE(terminal->fault("reply AT#DN% ERROR3"));
    // The fault's command is AT#DN%, so the halves, which start AT#DNA and AT#DNB, do not match it
    // and get their own 6-byte answer, "\r\nOK\r\n".
    EXPECT_EQ(exchange(*line, write.firstHalf, 6), resultLine("OK"));
    EXPECT_EQ(exchange(*line, write.secondHalf, 6), resultLine("OK"));
    // The checksum is right; the fault answers all the same.
    EXPECT_EQ(exchange(*line, write.commit, 10), resultLine("ERROR3"));
    // The readRecord comparison shows that nothing reached the terminal's record.
    EXPECT_EQ(readRecord(*line), original);
    // The file must hold exactly the 128 bytes of the untouched record.
    EXPECT_EQ(fileBytes(file("record.bin")), std::vector<uint8_t>(original->begin(), original->end()));
    EXPECT_EQ(terminal->get("commits"), "0");

    // One reply only: the write sent again is committed.
    EXPECT_EQ(exchange(*line, write.firstHalf + write.secondHalf + write.commit, 18),
              resultLine("OK") + resultLine("OK") + resultLine("OK"));
    EXPECT_EQ(terminal->get("commits"), "1");
    EXPECT_EQ(readRecord(*line), wanted);
}

// One row of the table below: the fault requests applied in order, the bytes sent as the command,
// and the exact bytes expected back. The output operator prints only the name, so failure messages
// name the row.
struct ChosenReplyCase {
    const char* name;
    std::vector<std::string> faults;
    std::string command;
    std::string answer;
    friend std::ostream& operator<<(std::ostream& out, const ChosenReplyCase& c) { return out << c.name; }
};

class TermsimChosenReplyTest : public TerminalTest, public ::testing::WithParamInterface<ChosenReplyCase> {};

// Applies the row's faults in order, sends the command, and reads exactly as many bytes as the
// expected answer has, comparing both through visible().
TEST_P(TermsimChosenReplyTest, TheCommandGetsTheChosenReply) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    for (const std::string& fault : GetParam().faults)
        ASSERT_TRUE(terminal->fault(fault)) << fault;
    EXPECT_EQ(visible(exchange(*line, GetParam().command, GetParam().answer.size())), visible(GetParam().answer));
    // Nothing more went out with the reply: it took the place of the
    // command's own answer.
    EXPECT_EQ(terminal->get("sent"), std::to_string(GetParam().answer.size()));
}

// The rows show several rules. A lower-case fault still matches "xyzAt#V". A fault on AT#DN
// matches AT#DNA00. Of three matching prefixes, AT#DN% wins even though it was set second. A count
// of 0 or "clear" brings back the real 14-byte version answer. "truncate 5" cuts the chosen
// "\r\nERROR2\r\n" to "\r\nERR".
INSTANTIATE_TEST_SUITE_P(
    TermsimReplies, TermsimChosenReplyTest,
    ::testing::Values(
        ChosenReplyCase{"Version", {"reply AT#V ERROR2"}, "AT#V\r", resultLine("ERROR2")},
        ChosenReplyCase{"CaseAndLineNoiseIgnored", {"reply at#v ERROR"}, "xyzAt#V\r", resultLine("ERROR")},
        ChosenReplyCase{"AnyTextWithEscapes", {"reply AT#I NO\\x20CARRIER"}, "AT#I\r", resultLine("NO CARRIER")},
        ChosenReplyCase{"AnyCommandStartingSo", {"reply AT#DN ERROR1"}, "AT#DNA00\r", resultLine("ERROR1")},
        ChosenReplyCase{"LongestCommandWins", {"reply AT#D ERROR1", "reply AT#DN% ERROR3", "reply AT#DN ERROR2"},
                        "AT#DN%00\r", resultLine("ERROR3")},
        ChosenReplyCase{"WithdrawnWithZero", {"reply AT#V ERROR2", "reply AT#V ERROR2 0"}, "AT#V\r",
                        resultLine("0262") + resultLine("OK")},
        ChosenReplyCase{"ClearedWithTheOtherFaults", {"reply AT#V ERROR2", "clear"}, "AT#V\r",
                        resultLine("0262") + resultLine("OK")},
        ChosenReplyCase{"ShapedByAnswerFaults", {"reply AT#V ERROR2", "truncate 5"}, "AT#V\r", "\r\nERR"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The trailing 2 is a count, shown in the fault list as "x2" and lowered only by matching
// commands. Each chosen answer is the 9 bytes "\r\nERROR\r\n". Once the count reaches zero the
// entry leaves the list, and AT#V gets its real answer.
TEST_F(TermsimReplyFaultsTest, ACountAnswersThatManyCommandsThenTheTerminalAnswersAgain) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    ASSERT_TRUE(terminal->fault("reply AT#V ERROR 2"));
    EXPECT_EQ(terminal->get("faults"), "silence=off truncate=off overlong=0 garbage=0 delay=0 reply AT#V=ERRORx2");
    EXPECT_EQ(exchange(*line, "AT#V\r", 9), resultLine("ERROR"));
    // Other commands are not counted.
    EXPECT_EQ(exchange(*line, "AT\r", 6), resultLine("OK"));
    EXPECT_EQ(terminal->get("faults"), "silence=off truncate=off overlong=0 garbage=0 delay=0 reply AT#V=ERRORx1");
    EXPECT_EQ(exchange(*line, "AT#V\r", 9), resultLine("ERROR"));
    EXPECT_EQ(exchange(*line, "AT#V\r", 14), resultLine("0262") + resultLine("OK"));
    EXPECT_EQ(terminal->get("faults"), "silence=off truncate=off overlong=0 garbage=0 delay=0");
}

// The requests refused here are: a command without the AT start, a count that is not a number or
// is negative, a reply with an unknown escape or a one-digit hex escape, a missing reply, and the
// command "A". Each gets an answer that is not ok, and the fault list stays at its defaults.
TEST_F(TermsimReplyFaultsTest, BadReplyRequestsAreRefused) {
    auto terminal = startTerminal();
    for (std::string_view request : {"fault reply #DN% ERROR3", "fault reply AT#DN% ERROR3 x",
                                     "fault reply AT#DN% ERROR3 -1", "fault reply AT#DN% BAD\\q",
                                     "fault reply AT#DN% \\x4", "fault reply AT#DN%", "fault reply A ERROR"}) {
        auto reply = terminal->control(request);
        ASSERT_TRUE(reply) << request;
        EXPECT_FALSE(reply->ok) << request;
    }
    EXPECT_EQ(terminal->get("faults"), "silence=off truncate=off overlong=0 garbage=0 delay=0");
}

// Control, NUL, DEL, high and backslash bytes must all survive escaping and unescaping unchanged.
// Hex digits read in either case, as "\x4f\x4B" gives "OK". A lone backslash, an unknown escape,
// or missing, short or non-hex digits give no value.
TEST(TermsimEscapes, TheTranscriptsEscapesReadBackToTheirBytes) {
    const std::string bytes = std::string("OK\r\n\t\\ ") + '\0' + "\x7F\x80\xFF";
    std::string escaped = escapeBytes(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(unescapeBytes(escaped), bytes);
    EXPECT_EQ(unescapeBytes("\\x4f\\x4B"), "OK");
    for (std::string_view bad : {"\\", "\\q", "\\x", "\\x4", "\\xG0"})
        EXPECT_FALSE(unescapeBytes(bad)) << bad;
}

} // namespace
} // namespace termsim::test
