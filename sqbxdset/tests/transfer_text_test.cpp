/*
 * Tests the transfer text form of a record: two uppercase hex digits per byte, high nibble first,
 * giving 256 characters for a whole record. It also checks the decoder's error reasons for text of
 * the wrong length or with any other character, and that the checksum is an 8-bit sum that leaves
 * out bytes 120 and 127.
 */
#include "lumitra/sqbxdset/transfer_text.h"

#include <gtest/gtest.h>

#include <numeric>

namespace lumitra::sqbxdset {
namespace {

// Counts up from 0x40, so every byte differs and a swapped or shifted pair would show in the round
// trip.
ConfigRecord everyByteOnce() {
    ConfigRecord record{};
    std::iota(record.begin(), record.end(), uint8_t{0x40});
    return record;
}

TEST(SqbxdsetTransferText, EncodesUppercaseHighNibbleFirst) {
    const uint8_t bytes[] = {0x00, 0x0A, 0xA0, 0xFF, 0x19, 0xC3};
    EXPECT_EQ(encodeTransferText(bytes), "000AA0FF19C3");
}

TEST(SqbxdsetTransferText, RecordSurvivesTheRoundTrip) {
    const ConfigRecord record = everyByteOnce();
    const std::string text = encodeTransferText(record);
    ASSERT_EQ(text.size(), 256u);
    // Preset to a failure, so the check below proves that a successful decode writes None.
    TransferTextError error = TransferTextError::WrongLength;
    const auto decoded = decodeTransferText(text, &error);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(error, TransferTextError::None);
    EXPECT_EQ(*decoded, record);
}

TEST(SqbxdsetTransferText, DecodesDecimalAndLetterPairs) {
    std::string text(256, '0');
    text.replace(0, 8, "12A9F0BC");
    const auto decoded = decodeTransferText(text);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ((*decoded)[0], 0x12);
    EXPECT_EQ((*decoded)[1], 0xA9);
    EXPECT_EQ((*decoded)[2], 0xF0);
    EXPECT_EQ((*decoded)[3], 0xBC);
}

struct BadText {
    std::string text;
    TransferTextError expected;
};

std::ostream& operator<<(std::ostream& out, const BadText& c) {
    return out << c.text.size() << " characters: " << toString(c.expected);
}

class SqbxdsetRejectsBadTransferText : public ::testing::TestWithParam<BadText> {};

TEST_P(SqbxdsetRejectsBadTransferText, WithItsReason) {
    TransferTextError error = TransferTextError::None;
    EXPECT_FALSE(decodeTransferText(GetParam().text, &error).has_value());
    EXPECT_EQ(error, GetParam().expected);
}

std::string withCharacterAt(size_t position, char c) {
    std::string text(256, '5');
    text[position] = c;
    return text;
}

// Lowercase letters are rejected along with other non-hex characters, and a NUL or carriage return
// inside the 256 characters counts as a bad character, not as an end of text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqbxdsetRejectsBadTransferText,
    ::testing::Values(BadText{"", TransferTextError::WrongLength},
                      BadText{std::string(254, '0'), TransferTextError::WrongLength},
                      BadText{std::string(257, '0'), TransferTextError::WrongLength},
                      BadText{withCharacterAt(0, 'a'), TransferTextError::NotHexadecimal},
                      BadText{withCharacterAt(255, 'f'), TransferTextError::NotHexadecimal},
                      BadText{withCharacterAt(100, 'G'), TransferTextError::NotHexadecimal},
                      BadText{withCharacterAt(7, '\r'), TransferTextError::NotHexadecimal},
                      BadText{withCharacterAt(8, '\0'), TransferTextError::NotHexadecimal},
                      BadText{withCharacterAt(9, ' '), TransferTextError::NotHexadecimal}));

TEST(SqbxdsetChecksum, SumsTheSentBytesOnly) {
    ConfigRecord record{};
    record[0] = 0xFF;
    record[1] = 0x0B;      // 0xFF + 0x0B = 0x10A: the carry is dropped
    record[119] = 0x00;
    record[120] = 0x55;    // never sent, never summed
    record[127] = 0x77;
    // Only bytes 0 and 1 add to the sum here, giving 0x0A, and hexByte pads it to two digits.
    EXPECT_EQ(recordChecksum(record), 0x0A);
    EXPECT_EQ(hexByte(recordChecksum(record)), "0A");
}

}  // namespace
}  // namespace lumitra::sqbxdset
