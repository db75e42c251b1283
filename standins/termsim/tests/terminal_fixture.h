#pragma once
// What every test of the simulator needs: a temporary environment, a
// simulator started in it, the PC's end of its line, and the record in the
// plain form the PC writes it.

#include "pc_line.h"
#include "termsim_client.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace termsim::test {

using Record = std::array<uint8_t, 128>;

inline std::string hexOf(const uint8_t* bytes, size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

inline std::optional<Record> recordFromHex(std::string_view text) {
    if (text.size() != 256)
        return std::nullopt;
    Record record{};
    for (size_t i = 0; i < record.size(); ++i) {
        auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int high = nibble(text[2 * i]), low = nibble(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        record[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return record;
}

// The three lines the PC sends to write a record: two halves and the commit
// with the low 8 bits of the sum of bytes 0 ... 119.
struct RecordWrite {
    std::string firstHalf, secondHalf, commit;
};

inline RecordWrite recordWriteOf(const Record& record, int checksumOffset = 0) {
    unsigned sum = 0;
    for (size_t i = 0; i < 120; ++i)
        sum += record[i];
    uint8_t checksum = static_cast<uint8_t>(sum + static_cast<unsigned>(checksumOffset));
    return {"AT#DNA" + hexOf(record.data(), 60) + "\r", "AT#DNB" + hexOf(record.data() + 60, 60) + "\r",
            "AT#DN%" + hexOf(&checksum, 1) + "\r"};
}

inline std::string resultLine(std::string_view result) { return "\r\n" + std::string(result) + "\r\n"; }

inline std::vector<uint8_t> fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TerminalTest : public ::testing::Test {
protected:
    std::unique_ptr<Simulator> startTerminal(std::vector<std::string> arguments = {}) {
        Launch launch;
        launch.arguments = std::move(arguments);
        launch.environment = {{"LUMITRA_ROOT", (directory.path() / "env").string()}};
        std::string error;
        auto simulator = Simulator::start(launch, &error);
        EXPECT_TRUE(simulator) << error;
        return simulator;
    }

    std::unique_ptr<PcLine> connect(const Simulator& simulator, speed_t speed = B115200) {
        auto line = PcLine::open(simulator.device(), speed);
        EXPECT_TRUE(line) << "cannot open " << simulator.device();
        return line;
    }

    // Sends a command and reads as many bytes as the expected answer has.
    static std::string exchange(PcLine& line, std::string_view command, size_t answerSize) {
        if (!line.write(command))
            return "<write failed>";
        return line.read(answerSize);
    }

    // The record as the PC reads it with "AT#LD".
    static std::optional<Record> readRecord(PcLine& line) {
        std::string answer = exchange(line, "AT#LD\r", 256 + 6);
        if (answer.size() != 262 || answer.substr(256) != resultLine("OK"))
            return std::nullopt;
        return recordFromHex(answer.substr(0, 256));
    }

    std::filesystem::path file(std::string_view name) const { return directory.path() / name; }

    TemporaryDirectory directory;
};

} // namespace termsim::test
