// The terminal behind the line, fed in process: whatever chunks the line
// cuts the PC's bytes into, the answers are the same.

#include "terminal.h"

#include <gtest/gtest.h>

#include <random>

namespace termsim {
namespace {

class SilentListener : public TerminalListener {
public:
    void recordChanged(const ConfigRecord&) override { ++recordChanges; }
    void transferStarted() override {}
    void blockAccepted(std::span<const uint8_t>, int) override {}
    void note(std::string_view) override {}
    int recordChanges = 0;
};

TerminalState freshState() {
    return TerminalState{Identity{Model::QBX330DX, *FirmwareVersion::parse("2.62"), MemoryVariant::Standard},
                         factoryRecord(Model::QBX330DX, SwitchType::Tdx1B), false, 0, std::nullopt, std::nullopt, 0};
}

// A session a PC might send: probes, a read, noise, a framed check, a
// record write with its checksum, and the defaults.
std::string session() {
    std::string write = "AT#DNA" + std::string(120, '1') + "\rAT#DNB" + std::string(120, '2') + "\r";
    unsigned sum = 60 * 0x11 + 60 * 0x22;
    const char digits[] = "0123456789ABCDEF";
    write += std::string("AT#DN%") + digits[(sum >> 4) & 0xF] + digits[sum & 0xF] + "\r";
    return "AT\r\nAT#V\rnoise\rAT#LD\r" "\x10\x11" "AT\r" "\x10" "1" + write + "AT#LD\rAT!104\rATB5\r";
}

std::vector<std::string> answersInChunks(const std::string& bytes, std::mt19937& random, int* recordChanges) {
    SilentListener listener;
    Terminal terminal(freshState(), listener);
    std::vector<std::string> answers;
    std::uniform_int_distribution<size_t> chunkSize(1, 40);
    for (size_t offset = 0; offset < bytes.size();) {
        size_t size = std::min(chunkSize(random), bytes.size() - offset);
        auto chunk = std::span(reinterpret_cast<const uint8_t*>(bytes.data()) + offset, size);
        for (std::string& answer : terminal.receive(chunk, Clock::now()))
            answers.push_back(std::move(answer));
        offset += size;
    }
    *recordChanges = listener.recordChanges;
    return answers;
}

TEST(TermsimChunksTest, AnswersDoNotDependOnHowTheBytesArriveInChunks) {
    const std::string bytes = session();
    std::mt19937 random(20240611);
    int wholeChanges = 0;
    SilentListener listener;
    Terminal whole(freshState(), listener);
    std::vector<std::string> expected =
        whole.receive(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), Clock::now());
    ASSERT_EQ(expected.size(), 10u);  // the noise line gets none
    EXPECT_EQ(expected[6], "\r\nOK\r\n") << "the commit";
    EXPECT_EQ(expected[7].substr(0, 240), std::string(120, '1') + std::string(120, '2'));
    EXPECT_EQ(listener.recordChanges, 2);
    for (int round = 0; round < 50; ++round) {
        EXPECT_EQ(answersInChunks(bytes, random, &wholeChanges), expected) << "round " << round;
        EXPECT_EQ(wholeChanges, 2);
    }
}

} // namespace
} // namespace termsim
