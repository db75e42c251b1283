// Faults asked for while the simulator runs, seen from the PC's end.

#include "terminal_fixture.h"

#include <chrono>

namespace termsim::test {
namespace {

using TermsimFaultsTest = TerminalTest;

// The 5 bytes of "AT#V\r" are taken in while silence is on, and silence is lifted only after the
// simulator reports them received, so the version answer falls wholly inside the silent spell.
TEST_F(TermsimFaultsTest, SilenceDropsAnswersInsteadOfHoldingThemBack) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    ASSERT_TRUE(terminal->fault("silence on"));
    ASSERT_TRUE(line->write("AT#V\r"));
    ASSERT_TRUE(terminal->awaitValue("received", "5"));
    ASSERT_TRUE(terminal->fault("silence off"));
    // Answers keep their order, so a held-back version answer would come
    // first.
    EXPECT_EQ(exchange(*line, "AT\r", 6), resultLine("OK"));
    // Only the 6 bytes of the later OK were ever sent, so the version answer was thrown away
    // rather than queued.
    EXPECT_EQ(terminal->get("sent"), "6");
}

TEST_F(TermsimFaultsTest, TruncationCutsEachAnswer) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    ASSERT_TRUE(terminal->fault("truncate 9"));
    // The version answer is 8 bytes of "0262" plus 6 of OK, 14 in all. Cut at 9, it keeps the
    // version line and the first "\r" of the OK line. The 6-byte answer to AT is under the limit
    // and passes whole, so the cut is counted per answer.
    EXPECT_EQ(exchange(*line, "AT#V\r", 9), resultLine("0262") + "\r");
    EXPECT_EQ(exchange(*line, "AT\r", 6), resultLine("OK"));
    // Both "0" and "off" are accepted, and after them the 14-byte answer comes back whole.
    ASSERT_TRUE(terminal->fault("truncate 0"));
    ASSERT_TRUE(terminal->fault("truncate off"));
    EXPECT_EQ(exchange(*line, "AT#V\r", 14), resultLine("0262") + resultLine("OK"));
}

TEST_F(TermsimFaultsTest, OverlongAnswersCarryJunkAfterTheirEnd) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    ASSERT_TRUE(terminal->fault("overlong 6"));
    ASSERT_TRUE(line->write("AT\r"));
    // The first answer is already marked overlong before the length is set to 0, so its junk still
    // follows it. The second answer carries none: 6 + 6 + 6 makes the 18 bytes read.
    ASSERT_TRUE(terminal->fault("overlong 0"));
    EXPECT_EQ(exchange(*line, "AT\r", 18), resultLine("OK") + "JUNKJU" + resultLine("OK"));
}

TEST_F(TermsimFaultsTest, GarbageComesBeforeTheAnswerAndLooksLikeNoReply) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    ASSERT_TRUE(terminal->fault("garbage 9"));
    // 15 bytes: 9 of garbage and then the 6-byte OK.
    std::string answer = exchange(*line, "AT\r", 15);
    ASSERT_EQ(answer.size(), 15u);
    // Every garbage byte is 0x80 or above, so none of it reads as part of a printable reply.
    for (size_t i = 0; i < 9; ++i)
        EXPECT_GE(static_cast<unsigned char>(answer[i]), 0x80) << "byte " << i << " of " << visible(answer);
    EXPECT_EQ(answer.substr(9), resultLine("OK"));
}

TEST_F(TermsimFaultsTest, DelayHoldsTheAnswerBack) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    constexpr auto kDelay = std::chrono::milliseconds(300);
    ASSERT_TRUE(terminal->fault("delay " + std::to_string(kDelay.count())));
    // Timing starts before the command is written, so the measured span covers both the write and
    // the delayed answer.
    auto sentAt = std::chrono::steady_clock::now();
    EXPECT_EQ(exchange(*line, "AT#V\r", 14), resultLine("0262") + resultLine("OK"));
    // The delay is a lower bound the simulator guarantees, not a race.
    EXPECT_GE(std::chrono::steady_clock::now() - sentAt, kDelay);
}

TEST_F(TermsimFaultsTest, HangUpClosesTheLine) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    EXPECT_EQ(exchange(*line, "AT\r", 6), resultLine("OK"));
    ASSERT_TRUE(terminal->fault("hangup"));
    // The PC's end sees the hang-up, and the simulator reports both its mode and its line as
    // ended.
    EXPECT_TRUE(line->awaitHangUp());
    EXPECT_EQ(terminal->get("mode"), "hung-up");
    EXPECT_EQ(terminal->get("line"), "closed");
}

TEST_F(TermsimFaultsTest, FaultsCanBeClearedAllAtOnce) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    // Any one of these left active would spoil the 6-byte answer: truncate 1 by cutting it,
    // garbage 2 by a prefix, overlong 3 by trailing junk, delay 50 by holding it back.
    for (std::string_view fault : {"truncate 1", "garbage 2", "overlong 3", "delay 50"})
        ASSERT_TRUE(terminal->fault(fault)) << fault;
    ASSERT_TRUE(terminal->fault("clear"));
    EXPECT_EQ(exchange(*line, "AT\r", 6), resultLine("OK"));
}

TEST_F(TermsimFaultsTest, PacingSendsNoFasterThanTheLineRateThePcSet) {
    auto terminal = startTerminal({"--pace"});
    auto line = connect(*terminal, B9600);
    auto sentAt = std::chrono::steady_clock::now();
    auto record = readRecord(*line);
    auto elapsed = std::chrono::steady_clock::now() - sentAt;
    EXPECT_TRUE(record);
    // 262 characters of 10 bits at 9600 bit/s take at least 272 ms.
    EXPECT_GE(elapsed, std::chrono::microseconds(262LL * 10 * 1'000'000 / 9600));
}

} // namespace
} // namespace termsim::test
