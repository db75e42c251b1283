/*
 * Checks writePackedDigits and readPackedDigits. A field holds two digits per byte, high nibble
 * first. Writing fills every unused nibble with 0xF, stops at the first non-digit and drops digits
 * beyond the field. Reading stops at the first 0xF nibble, and the round trip test ties the two
 * together.
 */
#include "lumitra/sqbxdset/packed_decimal.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumitra::sqbxdset {
namespace {

// One writing case: the digit text, the field size in bytes and the exact bytes expected
// afterwards.
struct WriteCase {
    const char* text;
    size_t fieldSize;
    std::vector<uint8_t> expected;
};

// Lets gtest print a failing case's text and field size instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const WriteCase& c) {
    return out << '"' << c.text << "\" in " << c.fieldSize << " bytes";
}

class SqbxdsetWritePackedDigits : public ::testing::TestWithParam<WriteCase> {};

TEST_P(SqbxdsetWritePackedDigits, FillsTheField) {
    const WriteCase& c = GetParam();
    // The field starts as 0x00, so each expected 0xFF proves the writer filled that byte itself.
    std::vector<uint8_t> field(c.fieldSize, 0x00);
    writePackedDigits(c.text, field);
    EXPECT_EQ(field, c.expected) << "text \"" << c.text << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SqbxdsetWritePackedDigits,
    ::testing::Values(
        // A Seoul number in a subscriber-number field.
        WriteCase{"021234567", 8, {0x02, 0x12, 0x34, 0x56, 0x7F, 0xFF, 0xFF, 0xFF}},
        WriteCase{"02123456", 8, {0x02, 0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF, 0xFF}},
        // 15 digits end with a closing nibble; 16 fill the field; more are dropped.
        WriteCase{"123456789012345", 8, {0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x5F}},
        WriteCase{"1234567890123456", 8, {0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56}},
        WriteCase{"12345678901234567", 8, {0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56}},
        // A non-digit cuts the number before it, at either nibble.
        WriteCase{"0212-345", 8, {0x02, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        WriteCase{"021-2345", 8, {0x02, 0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        WriteCase{"", 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        WriteCase{"A12", 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        WriteCase{" 12", 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        // Sub-numbers: two bytes.
        WriteCase{"1234", 2, {0x12, 0x34}},
        WriteCase{"123", 2, {0x12, 0x3F}},
        WriteCase{"1", 2, {0x1F, 0xFF}},
        WriteCase{"x1", 2, {0xFF, 0xFF}},
        WriteCase{"", 2, {0xFF, 0xFF}}));

// One reading case: the packed bytes and the text they must read back as.
struct ReadCase {
    std::vector<uint8_t> field;
    const char* expected;
};

// Prints only the expected text when gtest reports a failing case.
std::ostream& operator<<(std::ostream& out, const ReadCase& c) { return out << '"' << c.expected << '"'; }

class SqbxdsetReadPackedDigits : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SqbxdsetReadPackedDigits, GivesTheDigitText) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(readPackedDigits(c.field), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SqbxdsetReadPackedDigits,
    ::testing::Values(ReadCase{{0x02, 0x12, 0x34, 0x56, 0x7F, 0xFF, 0xFF, 0xFF}, "021234567"},
                      ReadCase{{0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56}, "1234567890123456"},
                      ReadCase{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, ""},
                      // The text ends at the first 0xF nibble even if digits follow.
                      ReadCase{{0x12, 0xF3, 0x45, 0x67}, "12"},
                      // Nibbles 0xA ... 0xE read as letters.
                      ReadCase{{0xAB, 0xCD, 0xE0}, "ABCDE0"},
                      ReadCase{{0x12, 0x34}, "1234"}));

TEST(SqbxdsetPackedDigits, DigitTextsSurviveTheRoundTrip) {
    // Every text here has at most 16 digits, all that fits in 8 bytes. Longer texts lose their
    // extra digits when written, so they would not come back unchanged.
    for (const char* text : {"", "0", "01", "012", "0212345678", "123456789012345", "1234567890123456"}) {
        std::vector<uint8_t> field(8);
        writePackedDigits(text, field);
        EXPECT_EQ(readPackedDigits(field), text);
    }
}

}  // namespace
}  // namespace lumitra::sqbxdset
