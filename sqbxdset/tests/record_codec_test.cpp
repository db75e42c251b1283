/*
 * Tests the codec between a configuration record and WorkingSettings through its three calls.
 * readWorkingSettings decodes a record for a page variant, buildRecord writes settings over the
 * record last read, and compareWithRecord reports which page group, switch or number, now differs.
 * A parameterised table pins single bytes: the value each reads as, and either the byte it is
 * written back as or that it is carried over from the last-read record. The named tests check
 * whole-record round trips, the packed digit fields, and how the multiple number service byte
 * decides which bytes are written at all.
 */
#include "lumitra/sqbxdset/record_codec.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "lumitra/sqbxdset/packed_decimal.h"
#include "sample_records.h"

namespace lumitra::sqbxdset {
namespace {

using testing::canonicalRecord;

constexpr uint8_t kMarker = 0xA5;  // a value no written byte of these rows takes
constexpr int kKept = -1;          // the byte keeps the value of the record last read

// Starts from an all-zero record, so only the service byte is set; a row whose offset is the
// service byte itself overwrites it with its stored value, and `serviceOn` then has no effect.
ConfigRecord recordWithService(bool serviceOn) {
    ConfigRecord record{};
    record[offset::kMultipleNumberService] = serviceOn ? 1 : 0;
    return record;
}

// One table row: the record holds `stored` at `offset`, with the service byte set from
// `serviceOn`; `setting` pulls one value out of the decoded settings to compare with
// `expectedSetting`, and `written` is the byte buildRecord must produce at that offset.
struct ByteRow {
    const char* name;
    PageVariant variant;
    bool serviceOn;
    size_t offset;
    uint8_t stored;
    std::function<int(const WorkingSettings&)> setting;
    int expectedSetting;
    int written;  // byte built from the settings, or kKept
};

// Lets gtest name a failing row by its label, offset and stored byte instead of printing the
// struct as raw bytes.
std::ostream& operator<<(std::ostream& out, const ByteRow& row) {
    return out << row.name << " byte " << row.offset << " = " << int(row.stored);
}

class SqbxdsetByteTable : public ::testing::TestWithParam<ByteRow> {};

TEST_P(SqbxdsetByteTable, ReadsAndWritesTheByte) {
    const ByteRow& row = GetParam();
    ConfigRecord record = recordWithService(row.serviceOn);
    record[row.offset] = row.stored;
    // The settings checked here are the same ones fed to buildRecord below, so each row checks the
    // read and the write of one byte together.
    const WorkingSettings settings = readWorkingSettings(record, row.variant);
    EXPECT_EQ(row.setting(settings), row.expectedSetting);

    // Built over a record last read that holds a marker there, so a byte the
    // settings write differs from one carried over.
    ConfigRecord lastRead = record;
    lastRead[row.offset] = kMarker;
    const ConfigRecord built = buildRecord(settings, lastRead, row.variant);
    // A kept byte must come out as the marker from lastRead, which shows buildRecord copied it; a
    // written byte must equal `written` whatever the marker was. Example: korvanis stored as 1
    // reads as on with PC1 (10) and is written as 3, not 1.
    EXPECT_EQ(int(built[row.offset]), row.written == kKept ? kMarker : row.written);
}

const auto switchType = [](const WorkingSettings& s) { return s.switchType; };
const auto dialling = [](const WorkingSettings& s) { return int(s.dialling); };
const auto codec = [](const WorkingSettings& s) { return int(s.codec); };
// 0 off; 10 on with PC1; 11 on with AUX.
const auto korvanis = [](const WorkingSettings& s) { return s.korvanisMode ? 10 + int(s.korvanisPort) : 0; };
const auto hiddenFlag = [](const WorkingSettings& s) { return int(s.hiddenFlag); };
const auto service = [](const WorkingSettings& s) { return int(s.multipleNumberService); };
// 0 off; 11, 12, 13 on for port 1, port 2, both.
const auto tone = [](const WorkingSettings& s) { return s.callWaitingTone ? 10 + s.callWaitingPorts : s.callWaitingPorts; };
const auto portUse = [](const WorkingSettings& s) { return int(s.portUse); };
const auto pcColumn = [](const WorkingSettings& s) { return int(s.pcColumn); };
const auto qbx330dxFlag = [](const WorkingSettings& s) { return int(s.qbx330dxFlag); };
// Returns an extractor for one ring type, so ring types 1 to 8 at offsets 11 to 18 use ringType(0)
// to ringType(7).
const auto ringType = [](size_t n) { return [n](const WorkingSettings& s) { return s.ringTypes[n]; }; };
// For bytes tied to no setting: the read check compares 0 with 0, and only the write side is
// tested.
const auto nothing = [](const WorkingSettings&) { return 0; };

constexpr auto kStd = PageVariant::Standard;
constexpr auto k330 = PageVariant::Qbx330dx;
// Expected settings are held as ints, so each enum value is converted once here.
constexpr int kOverlap = int(DiallingMethod::Overlap);
constexpr int kEnbloc = int(DiallingMethod::Enbloc);
constexpr int kALaw = int(Codec::ALaw);
constexpr int kULaw = int(Codec::ULaw);
constexpr int kBoth = int(PortUse::BothPorts);
constexpr int kPort1 = int(PortUse::Port1Only);
constexpr int kFirst = int(PcColumn::First);
constexpr int kSecond = int(PcColumn::Second);

// Odd values fall back to a default and are written as it: switch type 5, 7 or 0xFF reads 0,
// dialling other than 1 reads overlap, codec other than 1 reads A-law, call-waiting 4 reads off,
// ring type 7, 0x80 or 0xFF reads 0. On a QBX330DX any nonzero korvanis byte is on, AUX only for
// 5, and every other nonzero value is written as 3. Port use is written only with the service off;
// pc column, the 330 flag and ring types only with it on. The 330 flag reads 0 on the Standard
// variant.
INSTANTIATE_TEST_SUITE_P(
    Rows, SqbxdsetByteTable,
    ::testing::Values(
        ByteRow{"switch type", kStd, false, 0, 0, switchType, 0, 0},
        ByteRow{"switch type", kStd, false, 0, 1, switchType, 1, 1},
        ByteRow{"switch type", kStd, false, 0, 3, switchType, 3, 3},
        ByteRow{"switch type", kStd, false, 0, 4, switchType, 4, 4},
        ByteRow{"switch type", kStd, false, 0, 5, switchType, 0, 0},
        ByteRow{"switch type", kStd, false, 0, 7, switchType, 0, 0},
        ByteRow{"switch type", kStd, false, 0, 0xFF, switchType, 0, 0},
        ByteRow{"dialling", kStd, false, 1, 1, dialling, kEnbloc, 1},
        ByteRow{"dialling", kStd, false, 1, 0, dialling, kOverlap, 0},
        ByteRow{"dialling", kStd, false, 1, 2, dialling, kOverlap, 0},
        ByteRow{"codec", kStd, false, 2, 1, codec, kULaw, 1},
        ByteRow{"codec", kStd, false, 2, 0, codec, kALaw, 0},
        ByteRow{"codec", kStd, false, 2, 9, codec, kALaw, 0},
        ByteRow{"korvanis", k330, false, 3, 0, korvanis, 0, 0},
        ByteRow{"korvanis", k330, false, 3, 5, korvanis, 11, 5},
        ByteRow{"korvanis", k330, false, 3, 3, korvanis, 10, 3},
        ByteRow{"korvanis", k330, false, 3, 1, korvanis, 10, 3},
        ByteRow{"korvanis", k330, false, 3, 0xFF, korvanis, 10, 3},
        ByteRow{"byte 4", kStd, false, 4, 0x42, nothing, 0, kKept},
        ByteRow{"byte 5", kStd, false, 5, 0, hiddenFlag, 0, 0},
        ByteRow{"byte 5", kStd, false, 5, 1, hiddenFlag, 1, 1},
        ByteRow{"byte 5", kStd, false, 5, 0x80, hiddenFlag, 1, 1},
        ByteRow{"service", kStd, false, 6, 1, service, 1, 1},
        ByteRow{"service", kStd, false, 6, 0, service, 0, 0},
        ByteRow{"service", kStd, false, 6, 2, service, 0, 0},
        ByteRow{"tone", kStd, false, 7, 0, tone, 0, 0},
        ByteRow{"tone", kStd, false, 7, 1, tone, 11, 1},
        ByteRow{"tone", kStd, false, 7, 2, tone, 12, 2},
        ByteRow{"tone", kStd, false, 7, 3, tone, 13, 3},
        ByteRow{"tone", kStd, false, 7, 4, tone, 0, 0},
        ByteRow{"port use, service off", kStd, false, 8, 1, portUse, kPort1, 1},
        ByteRow{"port use, service off", kStd, false, 8, 0, portUse, kBoth, 0},
        ByteRow{"port use, service off", kStd, false, 8, 2, portUse, kBoth, 0},
        ByteRow{"port use, service on", kStd, true, 8, 1, portUse, kPort1, kKept},
        ByteRow{"pc column, service on", kStd, true, 9, 1, pcColumn, kSecond, 1},
        ByteRow{"pc column, service on", kStd, true, 9, 0, pcColumn, kFirst, 0},
        ByteRow{"pc column, service on", kStd, true, 9, 3, pcColumn, kFirst, 0},
        ByteRow{"pc column, service off", kStd, false, 9, 1, pcColumn, kSecond, kKept},
        ByteRow{"330 flag, QBX330DX", k330, true, 10, 1, qbx330dxFlag, 1, 1},
        ByteRow{"330 flag, QBX330DX", k330, true, 10, 2, qbx330dxFlag, 0, 0},
        ByteRow{"330 flag, other model", kStd, true, 10, 1, qbx330dxFlag, 0, 0},
        ByteRow{"330 flag, service off", k330, false, 10, 1, qbx330dxFlag, 1, kKept},
        ByteRow{"ring type 1", kStd, true, 11, 0, ringType(0), 0, 0},
        ByteRow{"ring type 1", kStd, true, 11, 6, ringType(0), 6, 6},
        ByteRow{"ring type 4", kStd, true, 14, 7, ringType(3), 0, 0},
        ByteRow{"ring type 5", kStd, true, 15, 0x80, ringType(4), 0, 0},
        ByteRow{"ring type 8", kStd, true, 18, 0xFF, ringType(7), 0, 0},
        ByteRow{"ring type 8", kStd, true, 18, 3, ringType(7), 3, 3},
        ByteRow{"ring type, service off", kStd, false, 12, 3, ringType(1), 3, kKept},
        ByteRow{"byte 23", kStd, true, 23, 0x11, nothing, 0, kKept},
        ByteRow{"byte 27", kStd, true, 27, 0x11, nothing, 0, kKept},
        ByteRow{"byte 96", kStd, true, 96, 0x11, nothing, 0, kKept},
        ByteRow{"byte 109", kStd, true, 109, 0x11, nothing, 0, kKept},
        ByteRow{"byte 118", kStd, true, 118, 0x11, nothing, 0, kKept},
        ByteRow{"byte 127", kStd, true, 127, 0x11, nothing, 0, kKept}));

// Every byte of the canonical record is already in written form, so for each of the four variants
// a read followed by a build must reproduce it byte for byte, and the compare must flag no group.
TEST(SqbxdsetRecordCodec, CanonicalRecordReadsBackToItselfInEveryVariant) {
    const ConfigRecord record = canonicalRecord();
    for (const PageVariant variant :
         {PageVariant::Standard, PageVariant::Qbx330dx, PageVariant::Qp9000dlx, PageVariant::Qbx150d}) {
        const WorkingSettings settings = readWorkingSettings(record, variant);
        EXPECT_EQ(buildRecord(settings, record, variant), record) << "variant " << int(variant);
        EXPECT_FALSE(compareWithRecord(settings, record, variant).any()) << "variant " << int(variant);
    }
}

// Packed digit fields decode to their digit text: subscriber number n reads as "0212345" followed
// by n, "567" comes back without the fill of its two-byte field, and both sub-number fields being
// in use switches sub-numbers on.
TEST(SqbxdsetRecordCodec, FieldsReadAsDigitTexts) {
    const WorkingSettings settings = readWorkingSettings(canonicalRecord(), PageVariant::Standard);
    EXPECT_EQ(settings.subscriberNumbers[0], "02123450");
    EXPECT_EQ(settings.subscriberNumbers[7], "02123457");
    EXPECT_EQ(settings.telephoneNumber, "0311112222");
    EXPECT_TRUE(settings.subNumbers);
    EXPECT_EQ(settings.subNumberPort1, "1234");
    EXPECT_EQ(settings.subNumberPort2, "567");
}

// Reading maps 7 to 0, so the settings differ from the record without any edit: the compare flags
// the switch page only, and the build writes 0.
TEST(SqbxdsetRecordCodec, UnknownSwitchTypeIsWrittenAsZeroAndCountsAsAChange) {
    ConfigRecord record = canonicalRecord();
    record[offset::kSwitchType] = 7;
    const WorkingSettings settings = readWorkingSettings(record, PageVariant::Standard);
    EXPECT_EQ(settings.switchType, 0);
    const ChangedGroups changed = compareWithRecord(settings, record, PageVariant::Standard);
    EXPECT_TRUE(changed.switchPage);
    EXPECT_FALSE(changed.numberPage);
    EXPECT_EQ(buildRecord(settings, record, PageVariant::Standard)[offset::kSwitchType], 0);
}

// Each edit is applied to a fresh copy of the canonical settings; the first nine edits belong to
// the switch page and the other five to the number page.
TEST(SqbxdsetRecordCodec, EachSettingCountsInItsOwnPageGroup) {
    const ConfigRecord record = canonicalRecord();
    const WorkingSettings original = readWorkingSettings(record, PageVariant::Standard);
    struct Edit {
        const char* name;
        std::function<void(WorkingSettings&)> apply;
        bool switchPage;
    };
    const std::vector<Edit> edits{
        {"switch type", [](WorkingSettings& s) { s.switchType = 4; }, true},
        {"dialling", [](WorkingSettings& s) { s.dialling = DiallingMethod::Overlap; }, true},
        {"codec", [](WorkingSettings& s) { s.codec = Codec::ULaw; }, true},
        {"korvanis", [](WorkingSettings& s) { s.korvanisPort = KorvanisPort::Aux; }, true},
        {"byte 5", [](WorkingSettings& s) { s.hiddenFlag = false; }, true},
        {"tone", [](WorkingSettings& s) { s.callWaitingPorts = 3; }, true},
        {"volume", [](WorkingSettings& s) { s.volumes.speaking16 = 1; }, true},
        {"sub-number", [](WorkingSettings& s) { s.subNumberPort2 = "9"; }, true},
        {"sub-numbers off", [](WorkingSettings& s) { s.subNumbers = false; }, true},
        {"service", [](WorkingSettings& s) { s.multipleNumberService = false; }, false},
        {"pc column", [](WorkingSettings& s) { s.pcColumn = PcColumn::First; }, false},
        {"ring type", [](WorkingSettings& s) { s.ringTypes[6] = 1; }, false},
        {"number", [](WorkingSettings& s) { s.subscriberNumbers[3] = "0101234"; }, false},
        {"telephone number", [](WorkingSettings& s) { s.telephoneNumber = "031"; }, false},
    };
    for (const Edit& edit : edits) {
        WorkingSettings settings = original;
        edit.apply(settings);
        const ChangedGroups changed = compareWithRecord(settings, record, PageVariant::Standard);
        EXPECT_EQ(changed.switchPage, edit.switchPage) << edit.name;
        // The number page must be flagged exactly when the switch page is not, so an edit that
        // flagged both groups or neither would fail.
        EXPECT_EQ(changed.numberPage, !edit.switchPage) << edit.name;
    }
}

// Sub-numbers read as off only when the first bytes of both port fields, 92 and 94, are 0xFF; a
// single used byte, such as 0x1F at 94, turns them back on.
TEST(SqbxdsetRecordCodec, SubNumbersOffWhenBothFirstBytesAreUnused) {
    ConfigRecord record = canonicalRecord();
    record[92] = 0xFF;
    record[94] = 0xFF;
    EXPECT_FALSE(readWorkingSettings(record, PageVariant::Standard).subNumbers);
    record[94] = 0x1F;
    EXPECT_TRUE(readWorkingSettings(record, PageVariant::Standard).subNumbers);
}

// Switching sub-numbers off overwrites both two-byte fields with 0xFF, whatever digits the
// settings still hold.
TEST(SqbxdsetRecordCodec, SubNumbersSwitchedOffWriteAllFourBytesUnused) {
    const ConfigRecord record = canonicalRecord();
    WorkingSettings settings = readWorkingSettings(record, PageVariant::Standard);
    settings.subNumbers = false;
    const ConfigRecord built = buildRecord(settings, record, PageVariant::Standard);
    for (size_t i = 92; i <= 95; ++i) EXPECT_EQ(built[i], 0xFF) << "byte " << i;
}

// Each sub-number fills a two-byte packed field: "12" takes one byte and leaves the next at 0xFF,
// and the empty port 2 text leaves its whole field at 0xFF.
TEST(SqbxdsetRecordCodec, SubNumbersOnArePackedTwoBytesEach) {
    ConfigRecord record = canonicalRecord();
    WorkingSettings settings = readWorkingSettings(record, PageVariant::Standard);
    settings.subNumberPort1 = "12";
    settings.subNumberPort2 = "";
    const ConfigRecord built = buildRecord(settings, record, PageVariant::Standard);
    EXPECT_EQ(std::vector<uint8_t>(built.begin() + 92, built.begin() + 96),
              (std::vector<uint8_t>{0x12, 0xFF, 0xFF, 0xFF}));
}

// With the service off, buildRecord keeps the record's numbers, ring types, telephone number and
// pc column, so the only byte that may differ is port use, written as 1 for Port1Only.
TEST(SqbxdsetRecordCodec, ServiceOffKeepsNumbersAndRingTypesAndWritesOnlyPortUse) {
    ConfigRecord record = canonicalRecord();
    record[offset::kMultipleNumberService] = 0;
    record[offset::kPortUse] = 0;
    WorkingSettings settings = readWorkingSettings(record, PageVariant::Standard);
    settings.portUse = PortUse::Port1Only;
    settings.subscriberNumbers[0] = "999";  // edits the pages cannot make while off
    settings.ringTypes[0] = 5;
    settings.telephoneNumber = "";
    settings.pcColumn = PcColumn::First;
    ConfigRecord expected = record;
    expected[offset::kPortUse] = 1;
    EXPECT_EQ(buildRecord(settings, record, PageVariant::Standard), expected);
}

// Subscriber numbers are 8-byte fields of up to 16 digits, two per byte with the first digit in
// the high nibble; shorter texts end in an F nibble and then 0xFF bytes.
TEST(SqbxdsetRecordCodec, NumbersWithServiceOnAreWrittenPacked) {
    const ConfigRecord record = canonicalRecord();
    WorkingSettings settings = readWorkingSettings(record, PageVariant::Standard);
    settings.subscriberNumbers[1] = "123456789012345";
    settings.subscriberNumbers[2] = "1234567890123456";
    settings.subscriberNumbers[3] = "02-1234";
    settings.telephoneNumber = "021234567";
    const ConfigRecord built = buildRecord(settings, record, PageVariant::Standard);
    auto bytes = [&](size_t start, size_t count) {
        return std::vector<uint8_t>(built.begin() + static_cast<long>(start),
                                    built.begin() + static_cast<long>(start + count));
    };
    // Fifteen digits fill fifteen nibbles, so the last byte is 0x5F; sixteen digits fill all eight
    // bytes with no fill.
    EXPECT_EQ(bytes(36, 8), (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x5F}));
    EXPECT_EQ(bytes(44, 8), (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56}));
    // Packing stops at the '-', so only "02" is stored and the rest is fill.
    EXPECT_EQ(bytes(52, 8), (std::vector<uint8_t>{0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // The telephone number at byte 110 is packed the same way: nine digits end in 0x7F, followed
    // by three 0xFF bytes.
    EXPECT_EQ(bytes(110, 8), (std::vector<uint8_t>{0x02, 0x12, 0x34, 0x56, 0x7F, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace lumitra::sqbxdset
