// The record file of backup and restore, and the progress line.

#include <gtest/gtest.h>

#include "lumitra/lumictl/json.h"
#include "lumitra/lumictl/progress_meter.h"
#include "lumitra/lumictl/record_file.h"

namespace lumitra::lumictl {
namespace {

using namespace std::chrono_literals;

RecordFile sample() {
    RecordFile file{"QBX150D", "2026-12-13T04:53:28Z", {}};
    // Record byte i holds i * 7 cut to eight bits, so byte 40 holds 280 - 256 = 24 and byte 0
    // holds 0.
    for (std::size_t i = 0; i < file.record.size(); ++i)
        file.record[i] = static_cast<uint8_t>(i * 7);
    return file;
}

TEST(LumictlRecordFile, WritesTheDocumentedFormatAndReadsItBack) {
    const std::string text = formatRecordFile(sample());
    // The header is exactly 76 characters and ends with "record ", so the record's 256 characters
    // and one newline follow on that same line.
    EXPECT_EQ(text.substr(0, 76), "LUMITRA-RECORD 1\nmodel QBX150D\ndate 2026-12-13T04:53:28Z\nchecksum 3C\nrecord ");
    EXPECT_EQ(text.size(), 76u + 256 + 1);
    std::string error;
    auto parsed = parseRecordFile(text, &error);
    ASSERT_TRUE(parsed.has_value()) << error;
    EXPECT_EQ(parsed->model, "QBX150D");
    EXPECT_EQ(parsed->record, sample().record);
    std::string crlf;
    // Every \n becomes \r\n, and the parser must accept that form too.
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(parseRecordFile(crlf, &error).has_value()) << error;
}

TEST(LumictlRecordFile, OnlyTheBytesTheChecksumCoversMustAgreeWithIt) {
    RecordFile file = sample();
    std::string text = formatRecordFile(file);
    // Bytes 120 ... 127 are the terminal's own and outside the checksum.
    file.record[127] ^= 0xFF;
    std::string error;
    EXPECT_TRUE(parseRecordFile(formatRecordFile(file), &error).has_value());
    // Byte 0 is 00, so a leading 'F' makes it F0; the error's numbers fit a one-byte sum, 3C + F0
    // = 12C, kept as 2C.
    text[text.find("record ") + 7] = 'F';
    EXPECT_FALSE(parseRecordFile(text, &error).has_value());
    EXPECT_EQ(error, "bad checksum: the file says 3C, its record sums to 2C");
    // Any text after the record's line makes the file invalid.
    EXPECT_FALSE(parseRecordFile(formatRecordFile(sample()) + "more\n", &error).has_value());
    EXPECT_EQ(error, "the record file goes on after its record");
}

TEST(LumictlProgress, TellsBlocksRateAndTimeLeft) {
    // With no blocks and no time yet, rate and time left show as dashes.
    EXPECT_EQ(formatProgress({0, 256, 0ms}),
              "[..............................]   0%    0/256 blocks  -- kB/s  --:-- left");
    // The rate fits 1024-byte blocks and 1000-byte kB: 128 × 1024 bytes in 10 s is 13107 B/s,
    // shown 13.1; 128 blocks left at 12.8 blocks/s take 10 s; 15 of 30 marks is 50%.
    EXPECT_EQ(formatProgress({128, 256, 10000ms}),
              "[###############...............]  50%  128/256 blocks  13.1 kB/s  0:10 left");
    EXPECT_EQ(formatProgressLine({512, 512, 61000ms}), "100%  512/512 blocks 8.6 kB/s 0:00 left");
}

TEST(LumictlJson, EscapesWhatAStringCannotHoldAndKeepsUtf8) {
    // Quotes, backslash, newline and the control byte 0x01 are escaped, while the Hangul text
    // passes through as its UTF-8 bytes.
    EXPECT_EQ(jsonString("접속 \"COM2\"\\\n\x01"), "\"접속 \\\"COM2\\\"\\\\\\n\\u0001\"");
}

} // namespace
} // namespace lumitra::lumictl
