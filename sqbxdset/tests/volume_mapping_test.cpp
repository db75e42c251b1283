/*
 * Tests how readVolumes and writeVolumes map volume bytes 19 to 22 to the Volumes of each page
 * variant: 16 steps for Standard and QBX330DX, 3 steps for Qbx150d and 5 steps for Qp9000dlx. Each
 * table row is read, then written back over the same record, which must come out unchanged.
 */
#include "lumitra/sqbxdset/volume_mapping.h"

#include <gtest/gtest.h>

namespace lumitra::sqbxdset {
namespace {

struct VolumeRow {
    const char* name;
    PageVariant variant;
    std::array<uint8_t, 4> stored;   // bytes 19 ... 22
    Volumes expected;
};

std::ostream& operator<<(std::ostream& out, const VolumeRow& row) { return out << row.name; }

ConfigRecord recordWithVolumes(const std::array<uint8_t, 4>& bytes) {
    ConfigRecord record{};
    std::copy(bytes.begin(), bytes.end(), record.begin() + offset::kVolumes);
    return record;
}

class SqbxdsetVolumeTable : public ::testing::TestWithParam<VolumeRow> {};

TEST_P(SqbxdsetVolumeTable, ReadsTheVariantsVolumes) {
    const VolumeRow& row = GetParam();
    EXPECT_EQ(readVolumes(recordWithVolumes(row.stored), row.variant), row.expected);
}

// Writing what was read must leave all four bytes as stored, including bytes 20 to 22 in the
// 16-step and 3-step rows.
TEST_P(SqbxdsetVolumeTable, WritesThemBackUnchanged) {
    const VolumeRow& row = GetParam();
    const ConfigRecord record = recordWithVolumes(row.stored);
    ConfigRecord written = record;
    writeVolumes(readVolumes(record, row.variant), row.variant, written);
    EXPECT_EQ(written, record);
}

Volumes volumes16(int listening, int speaking) {
    Volumes v;
    v.listening16 = listening;
    v.speaking16 = speaking;
    return v;
}
Volumes volumes3(int listening) {
    Volumes v;
    v.listening3 = listening;
    return v;
}
Volumes volumes5(int handset, int phonePort, int ring, int speakerphone) {
    Volumes v;
    v.handsetListening = handset;
    v.phonePortListening = phonePort;
    v.ring = ring;
    v.speakerphone = speakerphone;
    return v;
}

// In 16 steps the high nibble is 15 minus listening and the low nibble is speaking, so 0x8A reads
// as 7 and 10. In 3 steps listening is 2 minus the high nibble, with no clamping, so 9 reads as -7
// and is written back as 9. In 5 steps handset and phone port are the high nibbles of bytes 19 and
// 20.
INSTANTIATE_TEST_SUITE_P(
    Rows, SqbxdsetVolumeTable,
    ::testing::Values(
        // Nibble 0 is the loudest listening step: position 15, step 16.
        VolumeRow{"16 steps, loudest", PageVariant::Standard, {0x00, 0x77, 0x77, 0x77}, volumes16(15, 0)},
        VolumeRow{"16 steps, quietest", PageVariant::Standard, {0xFF, 0, 0, 0}, volumes16(0, 15)},
        VolumeRow{"16 steps, QBX330DX", PageVariant::Qbx330dx, {0x8A, 0, 0, 0}, volumes16(7, 10)},
        VolumeRow{"3 steps, loudest", PageVariant::Qbx150d, {0x0C, 0x11, 0, 0}, volumes3(2)},
        VolumeRow{"3 steps, quietest", PageVariant::Qbx150d, {0x2C, 0, 0, 0}, volumes3(0)},
        VolumeRow{"3 steps, out of range", PageVariant::Qbx150d, {0x9C, 0, 0, 0}, volumes3(-7)},
        VolumeRow{"5 steps", PageVariant::Qp9000dlx, {0x3A, 0x5B, 0x02, 0x04}, volumes5(3, 5, 2, 4)},
        VolumeRow{"5 steps, low nibbles", PageVariant::Qp9000dlx, {0x1F, 0x1E, 0x01, 0x05}, volumes5(1, 1, 1, 5)}));

// Listening 15 gives high nibble 0 and speaking 3 the low nibble, so 0x03; listening 0 with
// speaking 15 gives 0xFF.
TEST(SqbxdsetVolumeMapping, SixteenStepsWriteInvertedListeningAndPlainSpeaking) {
    ConfigRecord record{};
    writeVolumes(volumes16(15, 3), PageVariant::Standard, record);
    EXPECT_EQ(record[19], 0x03);
    writeVolumes(volumes16(0, 15), PageVariant::Standard, record);
    EXPECT_EQ(record[19], 0xFF);
    EXPECT_EQ(record[20], 0x00);
}

// Only the high nibble changes: listening 0 writes 2 there and the low nibble C stays.
TEST(SqbxdsetVolumeMapping, ThreeStepsKeepTheLowNibble) {
    ConfigRecord record{};
    record[19] = 0x0C;
    writeVolumes(volumes3(0), PageVariant::Qbx150d, record);
    EXPECT_EQ(record[19], 0x2C);
}

// Handset and phone port replace the high nibbles of bytes 19 and 20 and keep the low ones, while
// ring and speakerphone overwrite bytes 21 and 22 whole.
TEST(SqbxdsetVolumeMapping, FiveStepsWriteNibblesAndWholeBytes) {
    ConfigRecord record{};
    record[19] = 0x1A;
    record[20] = 0x1B;
    record[21] = 0x31;  // ring volume is read from the low nibble but written whole
    record[22] = 0x42;
    writeVolumes(volumes5(5, 4, 3, 2), PageVariant::Qp9000dlx, record);
    EXPECT_EQ(record[19], 0x5A);
    EXPECT_EQ(record[20], 0x4B);
    EXPECT_EQ(record[21], 0x03);
    EXPECT_EQ(record[22], 0x02);
}

}  // namespace
}  // namespace lumitra::sqbxdset
