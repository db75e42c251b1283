// The transcript of the line, read as a person debugging a program would.

#include "terminal_fixture.h"

#include <fstream>
#include <thread>

namespace termsim::test {
namespace {

// The transcript's byte lines with consecutive lines of one direction
// joined, since the line may cut bytes into any chunks.
std::vector<std::string> byteLines(const std::filesystem::path& transcript) {
    std::ifstream in(transcript);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with(">> ") && !line.starts_with("<< "))
            continue;
        if (!lines.empty() && lines.back().substr(0, 3) == line.substr(0, 3))
            lines.back() += line.substr(3);
        else
            lines.push_back(line);
    }
    return lines;
}

// The transcript line of an answer is written right after the answer went
// out, so a PC may read the answer a moment before its line is there.
std::vector<std::string> awaitByteLines(const std::filesystem::path& transcript, size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<std::string> lines = byteLines(transcript);
    while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        lines = byteLines(transcript);
    }
    return lines;
}

using TermsimTranscriptTest = TerminalTest;

TEST_F(TermsimTranscriptTest, ShowsTheCommandAndItsAnswerEscaped) {
    auto terminal = startTerminal({"--transcript", file("line.txt").string()});
    auto line = connect(*terminal);
    EXPECT_EQ(exchange(*line, "AT#V\r", 14), resultLine("0262") + resultLine("OK"));
    std::vector<std::string> expected{">> AT#V\\r", "<< \\r\\n0262\\r\\n\\r\\nOK\\r\\n"};
    // Each chunk is written as soon as it is handled: the answer's line is
    // there once the answer has come.
    EXPECT_EQ(awaitByteLines(file("line.txt"), expected.size()), expected);
}

TEST_F(TermsimTranscriptTest, EscapesEveryByteThatIsNotPrintable) {
    auto terminal = startTerminal({"--transcript", file("line.txt").string()});
    auto line = connect(*terminal);
    std::string frame = "\x10\x11" "AT\r" "\x10" "1";
    EXPECT_EQ(exchange(*line, frame, 10).size(), 10u);
    EXPECT_EQ(exchange(*line, "\\\t\xFF\r", 0), "");
    ASSERT_TRUE(terminal->awaitValue("received", std::to_string(frame.size() + 4)));
    std::vector<std::string> lines = awaitByteLines(file("line.txt"), 3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], ">> \\x10\\x11AT\\r\\x101");
    EXPECT_EQ(lines[1], "<< \\x10\\x11\\r\\nOK\\r\\n\\x101");
    EXPECT_EQ(lines[2], ">> \\\\\\t\\xFF\\r");
}

TEST_F(TermsimTranscriptTest, RestartsAppendToTheSameTranscript) {
    for (int run = 0; run < 2; ++run) {
        auto terminal = startTerminal({"--transcript", file("line.txt").string()});
        auto line = connect(*terminal);
        EXPECT_EQ(exchange(*line, "AT\r", 6), resultLine("OK"));
    }
    std::vector<std::string> expected{">> AT\\r", "<< \\r\\nOK\\r\\n", ">> AT\\r", "<< \\r\\nOK\\r\\n"};
    EXPECT_EQ(awaitByteLines(file("line.txt"), expected.size()), expected);
}

} // namespace
} // namespace termsim::test
