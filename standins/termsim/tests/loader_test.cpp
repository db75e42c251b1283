// The firmware loader, driven as the firmware program drives it.

#include "terminal_fixture.h"

namespace termsim::test {
namespace {

// One sequence byte followed by 1026 pattern bytes.
constexpr size_t kBlockSize = 1027;
// Each frame is 0x10 0x11, then the content, then 0x10 and '1'. The loader tests reuse this
// framing for every frame they build.
const std::string kCheckFrame = "\x10\x11" "AT\r" "\x10" "1";
const std::string kEntryFrame = "\x10\x11" "BF*&~^%$#+!)(~^*\r" "\x10" "1";

// Block n (from 1) of an image: its sequence number, then a pattern that
// differs from block to block; the last block ends with version 2.05.
std::string imageBlock(int number, int count) {
    std::string block(kBlockSize, '\0');
    // Blocks count from 1 but their sequence byte counts from 0, wrapping at 256: block 1 carries
    // 0, block 257 carries 0 again.
    block[0] = static_cast<char>((number - 1) % 256);
    for (size_t i = 1; i < kBlockSize; ++i)
        block[i] = static_cast<char>((i * 7 + static_cast<size_t>(number) * 13) & 0xFF);
    if (number == count) {
        // The version is stored low part first: 0x05 at the second-to-last byte and 0x02 at the
        // last. A later power cycle reports this as firmware 2.05.
        block[kBlockSize - 2] = 0x05;
        block[kBlockSize - 1] = 0x02;
    }
    return block;
}

class TermsimLoaderTest : public TerminalTest {
protected:
    // The access frame and the start byte must come in this order, each answered 's'. Afterwards
    // the loader is in loader-blocks and waits for block 1.
    void enterLoader(PcLine& line) {
        EXPECT_EQ(exchange(line, kEntryFrame, 1), "s");
        EXPECT_EQ(exchange(line, "s", 1), "s");
    }
};

TEST_F(TermsimLoaderTest, FramedCheckIsAnsweredInAFrame) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    // The check's answer is wrapped in the same opener and closer as the frame that asked for it.
    std::string expected = "\x10\x11" "\r\nOK\r\n" "\x10" "1";
    EXPECT_EQ(visible(exchange(*line, kCheckFrame, expected.size())), visible(expected));
    EXPECT_EQ(terminal->get("mode"), "command");
}

TEST_F(TermsimLoaderTest, FramesOtherThanTheCheckAndTheAccessCommandAreRefused) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    // None of these is the check or the access command: one has another prefix, one lacks a
    // character, one is an ordinary command and one has no carriage return. Each draws a single
    // 'u'.
    for (std::string_view content : {"AT*&~^%$#+!)(~^*\r", "BF*&~^%$#+!)(~^\r", "AT#V\r", "AT"}) {
        std::string frame = "\x10\x11" + std::string(content) + "\x10" "1";
        EXPECT_EQ(exchange(*line, frame, 1), "u") << visible(content);
    }
    EXPECT_EQ(terminal->get("mode"), "command");
    // Refused frames leave the line taking plain commands as before.
    EXPECT_EQ(exchange(*line, "AT\r", 6), resultLine("OK"));
}

TEST_F(TermsimLoaderTest, BlocksAreAcceptedAndFlashed) {
    auto terminal = startTerminal({"--flash", file("flash.bin").string()});
    auto line = connect(*terminal);
    enterLoader(*line);
    EXPECT_EQ(terminal->get("mode"), "loader-blocks");
    std::string image;
    for (int number = 1; number <= 3; ++number) {
        image += imageBlock(number, 3);
        EXPECT_EQ(exchange(*line, imageBlock(number, 3), 1), "s") << "block " << number;
    }
    EXPECT_EQ(terminal->get("blocks"), "3");
    // The flash file is the accepted blocks joined in order, sequence bytes included, with nothing
    // added between them.
    EXPECT_EQ(fileBytes(file("flash.bin")), std::vector<uint8_t>(image.begin(), image.end()));
}

TEST_F(TermsimLoaderTest, ABlockIsRefusedAsOftenAsAsked) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    // Block 2 is refused three times, so its fourth sending is accepted. The verdicts are 's' for
    // block 1, "uuus" for block 2 and 's' for block 3, which gives 3 blocks and 3 refusals.
    ASSERT_TRUE(terminal->fault("refuse-block 2 3"));
    enterLoader(*line);
    std::string verdicts;
    verdicts += exchange(*line, imageBlock(1, 3), 1);
    for (int attempt = 0; attempt < 4; ++attempt)
        verdicts += exchange(*line, imageBlock(2, 3), 1);
    verdicts += exchange(*line, imageBlock(3, 3), 1);
    EXPECT_EQ(verdicts, "suuuss");
    EXPECT_EQ(terminal->get("blocks"), "3");
    EXPECT_EQ(terminal->get("refused"), "3");
}

TEST_F(TermsimLoaderTest, ABlockOutOfSequenceIsRefused) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    enterLoader(*line);
    EXPECT_EQ(exchange(*line, imageBlock(1, 3), 1), "s");
    // Block 3 arriving after block 1 is refused, and the refusal does not move the expected number
    // on, so block 2 is still accepted next.
    EXPECT_EQ(exchange(*line, imageBlock(3, 3), 1), "u");
    EXPECT_EQ(exchange(*line, imageBlock(2, 3), 1), "s");
}

TEST_F(TermsimLoaderTest, SilentAfterABlockWithholdsLaterVerdicts) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    ASSERT_TRUE(terminal->fault("silent-after-block 1"));
    enterLoader(*line);
    EXPECT_EQ(exchange(*line, imageBlock(1, 3), 1), "s");
    ASSERT_TRUE(line->write(imageBlock(2, 3)));
    // Waiting until block 2 is counted makes sure it was taken in while verdicts were still
    // withheld.
    ASSERT_TRUE(terminal->awaitValue("blocks", "2"));
    ASSERT_TRUE(terminal->fault("silent-after-block off"));
    EXPECT_EQ(exchange(*line, imageBlock(3, 3), 1), "s");
    EXPECT_EQ(terminal->get("blocks"), "3");
    // Had block 2's verdict gone out, it would have gone before block 3's:
    // entry, start, block 1 and block 3 make four bytes.
    EXPECT_EQ(terminal->get("sent"), "4");
}

TEST_F(TermsimLoaderTest, AnIdleLoaderWaitsForANewStartAndTakesTheImageAgain) {
    auto terminal = startTerminal({"--loader-idle", "200"});
    auto line = connect(*terminal);
    enterLoader(*line);
    EXPECT_EQ(exchange(*line, imageBlock(1, 2), 1), "s");
    // Only 100 bytes of block 2 are sent, and then the line stays quiet for longer than the idle
    // time.
    ASSERT_TRUE(line->write(imageBlock(2, 2).substr(0, 100)));
    // With the block unfinished, the idle loader falls back to waiting for a start byte.
    ASSERT_TRUE(terminal->awaitValue("mode", "loader-start"));
    // A restart sends the start byte and the image from its first block.
    EXPECT_EQ(exchange(*line, "s", 1), "s");
    EXPECT_EQ(exchange(*line, imageBlock(1, 2), 1), "s");
    EXPECT_EQ(exchange(*line, imageBlock(2, 2), 1), "s");
    // The block count starts over with the restart: two blocks, not three.
    EXPECT_EQ(terminal->get("blocks"), "2");
}

TEST_F(TermsimLoaderTest, PowerCycleRunsTheLoadedFirmware) {
    // The terminal starts at 2.00, so reaching 2.05 can come only from the loaded image's last
    // bytes.
    auto terminal = startTerminal({"--firmware", "2.00"});
    auto line = connect(*terminal);
    enterLoader(*line);
    for (int number = 1; number <= 2; ++number)
        EXPECT_EQ(exchange(*line, imageBlock(number, 2), 1), "s");
    // The loader takes no commands.
    ASSERT_TRUE(line->write("AT\r"));
    ASSERT_TRUE(terminal->powerCycle());
    EXPECT_EQ(terminal->get("mode"), "command");
    EXPECT_EQ(terminal->get("firmware"), "2.05");
    // The first 8 bytes read are the version line, so the AT written in the loader drew no OK.
    EXPECT_EQ(exchange(*line, "AT#V\r", 8), resultLine("0205"));
}

TEST_F(TermsimLoaderTest, ATerminalLeftInItsLoaderTakesTheStartByte) {
    // A terminal started in its loader waits for the start byte without the access frame.
    auto terminal = startTerminal({"--in-loader"});
    EXPECT_EQ(terminal->get("mode"), "loader-start");
    auto line = connect(*terminal);
    EXPECT_EQ(exchange(*line, "s", 1), "s");
    EXPECT_EQ(exchange(*line, imageBlock(1, 1), 1), "s");

    // The same by request, from command mode.
    ASSERT_TRUE(terminal->powerCycle());
    ASSERT_TRUE(terminal->set("mode", "loader"));
    EXPECT_EQ(terminal->get("mode"), "loader-start");
    // Command mode cannot be set by request; here that comes back false.
    EXPECT_FALSE(terminal->set("mode", "command"));
}

TEST_F(TermsimLoaderTest, AHangUpInABlockComesAfterItsBytes) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    // The fault hangs up on byte 100 of block 2.
    ASSERT_TRUE(terminal->fault("hangup-in-block 2 100"));
    enterLoader(*line);
    EXPECT_EQ(exchange(*line, imageBlock(1, 3), 1), "s");
    ASSERT_TRUE(line->write(imageBlock(2, 3).substr(0, 99)));
    // 21 bytes of access frame, 1 start byte, all 1027 of block 1 and 99 of block 2: the count
    // just before the hang-up byte.
    ASSERT_TRUE(terminal->awaitValue("received", std::to_string(21 + 1 + 1027 + 99)));
    EXPECT_EQ(terminal->get("mode"), "loader-blocks");
    ASSERT_TRUE(line->write(imageBlock(2, 3).substr(99, 1)));
    ASSERT_TRUE(terminal->awaitValue("mode", "hung-up"));
    // The hang-up comes before block 2 is complete, so only block 1 is counted.
    EXPECT_EQ(terminal->get("blocks"), "1");
    // A byte position of 0 is refused.
    EXPECT_FALSE(terminal->fault("hangup-in-block 0"));
}

} // namespace
} // namespace termsim::test
