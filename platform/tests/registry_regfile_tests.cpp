// Import and export of the registry editor's .reg files.

#include "registry_dump.h"
#include "registry_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace lumitra::platform {
namespace {

using testing::dumpStore;
using testing::TemporaryRegistry;

// Copies the bytes unchanged. Callers pass explicit lengths when the data holds zero bytes.
std::vector<uint8_t> bytesOf(std::string_view text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Produces a UTF-16LE file: the FF FE byte order mark, then each code unit low byte first.
std::string fromUtf16Le(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Splits only on CRLF. Text after the last CRLF is dropped, and LF-only lines are not split.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The ASSERTs return only from this helper, so the calling test keeps running after a failed set,
// with the failure recorded.
void setOrFail(const std::optional<RegistryKey>& key, std::string_view name, const RegistryValue& value) {
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->set(name, value)) << name;
}

// The keys a terminal's installation leaves, with every kind of value and text
// a file must carry.
void populate() {
    // The store built here has 11 keys counting the two hive roots: 5 under CurrentUser (Software
    // and four below it) and 4 under LocalMachine. It has 19 values: 15 on the first key, 2 on
    // Firmware and 2 on the modem key.
    auto user = RegistryKey::create(Hive::CurrentUser, "Software\\Lumitra ISDN");
    setOrFail(user, "Connected TA", RegistryValue::string("320"));
    setOrFail(user, "Switch Type", RegistryValue::number(0x8000001F));
    setOrFail(user, "", RegistryValue::string("기본값"));
    setOrFail(user, "설정", RegistryValue::string("교환기 및 부가 서비스 설정"));
    setOrFail(user, "Path \"quoted\"", RegistryValue::string("C:\\SQBXISDN\\\"x\"\\"));
    setOrFail(user, "Empty", RegistryValue::string(""));
    // String data without a terminating zero must come back without one.
    setOrFail(user, "Unterminated", RegistryValue{ValueType::String, bytesOf("COM2")});
    setOrFail(user, "Two lines", RegistryValue::string("a\r\nb"));
    // 19 bytes: 9 for "%windir%\", 9 for three Hangul syllables in UTF-8, and 1 for the
    // terminator.
    setOrFail(user, "Expand", RegistryValue{ValueType::ExpandString, bytesOf(std::string_view("%windir%\\시스템\0", 19))});
    // 7 bytes: one 3-byte Hangul syllable, a zero, "b", a zero, and the final extra zero that
    // closes the list.
    setOrFail(user, "Multi", RegistryValue{ValueType::MultiString, bytesOf(std::string_view("한\0b\0\0", 7))});
    // A Number with only two bytes, which cannot be written as dword:, must still round-trip.
    setOrFail(user, "Short number", RegistryValue{ValueType::Number, {1, 2}});
    // Type 11 has no named enumerator here. The export writes it as hex(b), as the import test
    // shows.
    setOrFail(user, "Quad", RegistryValue{static_cast<ValueType>(11), {1, 2, 3, 4, 5, 6, 7, 8}});
    setOrFail(user, "None", RegistryValue{ValueType::None, {}});
    // 1000 bytes of i * 7 truncated to 8 bits, long enough to span many continuation lines.
    std::vector<uint8_t> block(1000);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7);
    setOrFail(user, "A rather long value name for a block of binary data", RegistryValue::binary(block));
    setOrFail(user, "No bytes", RegistryValue::binary({}));

    // Firmware, the empty key and Another are subkeys of the key created first. The empty key has
    // no values but must still be exported.
    auto firmware = RegistryKey::create(Hive::CurrentUser, "Software\\Lumitra ISDN\\Firmware");
    setOrFail(firmware, "password", RegistryValue::string("비밀번호"));
    setOrFail(firmware, "savepass", RegistryValue::number(1));
    ASSERT_TRUE(RegistryKey::create(Hive::CurrentUser, "Software\\Lumitra ISDN\\빈 키"));
    ASSERT_TRUE(RegistryKey::create(Hive::CurrentUser, "Software\\Lumitra ISDN\\Another"));

    auto modem = RegistryKey::create(Hive::LocalMachine, "Enum\\Root\\Modem\\0000");
    setOrFail(modem, "PORTNAME", RegistryValue::string("COM2"));
    setOrFail(modem, "AttachedTo", RegistryValue::string("COM2"));
}

class RegFileRoundTrip : public ::testing::TestWithParam<RegFileFormat> {};

TEST_P(RegFileRoundTrip, AStoreExportedAndImportedElsewhereIsTheSame) {
    TemporaryRegistry original;
    populate();
    const std::vector<std::string> contents = dumpStore();
    RegistryError error = RegistryError::Busy;
    // Exporting std::nullopt covers both hives whole.
    const std::string file = exportRegFile(std::nullopt, GetParam(), &error);
    EXPECT_EQ(error, RegistryError::None);

    TemporaryRegistry copy;
    RegFileResult result = importRegFile(file);
    ASSERT_TRUE(result.ok) << result.error;
    // The import counts every key header it reads, including the hive roots the export writes.
    EXPECT_EQ(result.keys, 11u) << "two hives and every key below them";
    EXPECT_EQ(result.values, 19u);
    EXPECT_EQ(dumpStore(), contents);
    // Exporting the copy must give back the same bytes, so the output depends only on the store's
    // contents.
    EXPECT_EQ(exportRegFile(std::nullopt, GetParam()), file);
}

// The third argument names each instance Regedit4 or Version5 in test output.
INSTANTIATE_TEST_SUITE_P(BothFormats, RegFileRoundTrip,
                         ::testing::Values(RegFileFormat::Regedit4, RegFileFormat::Version5),
                         [](const ::testing::TestParamInfo<RegFileFormat>& format) {
                             return format.param == RegFileFormat::Regedit4 ? "Regedit4" : "Version5";
                         });

TEST(RegFileExport, WritesTheEditorsLayout) {
    TemporaryRegistry registry;
    auto key = RegistryKey::create(Hive::CurrentUser, "Software\\Lumitra ISDN");
    setOrFail(key, "Connected TA", RegistryValue::string("320"));
    // The default value is written as @, and every backslash and quote in its text is escaped with
    // a backslash.
    setOrFail(key, "", RegistryValue::string("C:\\SQBXISDN\\\"x\""));
    // A four-byte Number is written as dword: with eight lowercase hex digits.
    setOrFail(key, "Switch Type", RegistryValue::number(0x1F));
    std::vector<uint8_t> block(40);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i);
    setOrFail(key, "Block", RegistryValue::binary(block));
    // ExpandString data is always written as hex(2) bytes, never as a quoted string.
    setOrFail(key, "Path", RegistryValue{ValueType::ExpandString, bytesOf(std::string_view("%A%\0", 4))});
    setOrFail(RegistryKey::create(Hive::CurrentUser, "Software\\Lumitra ISDN\\Firmware"), "password",
              RegistryValue::string("비밀"));
    ASSERT_TRUE(RegistryKey::create(Hive::CurrentUser, "Software\\Other"));

    // The key is asked for in different letter case, yet the export finds it and writes the names
    // as stored. Software\Other is left out because only that subtree is exported. Each key block
    // ends with a blank line. The first Block line holds 21 bytes: 12 characters for the name and
    // "=hex:", 63 for the bytes with their commas, and 1 for the trailing backslash, 76 in all.
    // The continuation line is indented by two spaces.
    EXPECT_EQ(exportRegFile(std::pair{Hive::CurrentUser, std::string("software\\LUMITRA ISDN")}, RegFileFormat::Regedit4),
              "REGEDIT4\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Lumitra ISDN]\r\n"
              "\"Connected TA\"=\"320\"\r\n"
              "@=\"C:\\\\SQBXISDN\\\\\\\"x\\\"\"\r\n"
              "\"Switch Type\"=dword:0000001f\r\n"
              "\"Block\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,\\\r\n"
              "  15,16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27\r\n"
              "\"Path\"=hex(2):25,41,25,00\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Lumitra ISDN\\Firmware]\r\n"
              "\"password\"=\"비밀\"\r\n"
              "\r\n");
}

// Version 5.00 writes the whole file in UTF-16LE, and hex(2) data comes out as UTF-16LE units too:
// 4 stored bytes become 8. The exported root key Software appears with no values before its
// subkey.
TEST(RegFileExport, Version5IsUtf16WithStringDataInUtf16) {
    TemporaryRegistry registry;
    auto key = RegistryKey::create(Hive::CurrentUser, "Software\\교환기");
    setOrFail(key, "Path", RegistryValue{ValueType::ExpandString, bytesOf(std::string_view("%A%\0", 4))});

    EXPECT_EQ(exportRegFile(std::pair{Hive::CurrentUser, std::string("Software")}, RegFileFormat::Version5),
              fromUtf16Le(u"Windows Registry Editor Version 5.00\r\n"
                          u"\r\n"
                          u"[HKEY_CURRENT_USER\\Software]\r\n"
                          u"\r\n"
                          u"[HKEY_CURRENT_USER\\Software\\\uAD50\uD658\uAE30]\r\n"
                          u"\"Path\"=hex(2):25,00,41,00,25,00,00,00\r\n"
                          u"\r\n"));
}

// Only hex value lines and their two-space continuation lines are checked. Quoted strings are not
// wrapped, so they can exceed 80 columns.
TEST(RegFileExport, KeepsLinesWithinEightyColumns) {
    TemporaryRegistry registry;
    populate();
    const std::string file = exportRegFile(std::nullopt, RegFileFormat::Regedit4);
    for (const std::string& line : linesOf(file)) {
        if (line.find("=hex") != std::string::npos || line.starts_with("  ")) {
            EXPECT_LE(line.size(), 80u) << line;
        }
    }
}

// A missing key still produces the header and the blank line after it, and the error reports
// NotFound.
TEST(RegFileExport, AMissingKeyGivesTheHeaderAlone) {
    TemporaryRegistry registry;
    RegistryError error = RegistryError::None;
    EXPECT_EQ(exportRegFile(std::pair{Hive::CurrentUser, std::string("Software\\Nothing")}, RegFileFormat::Regedit4,
                            &error),
              "REGEDIT4\r\n\r\n");
    EXPECT_EQ(error, RegistryError::NotFound);
}

// The file mixes a UTF-8 byte order mark, LF and CRLF line ends, a comment line, blanks around
// '=', uppercase DWORD, hex continuations with spaces, hex(b), empty hex data, a deleted key,
// removed values and a final line with no line break.
TEST(RegFileImport, ReadsWhatTheEditorAndPeopleWrite) {
    TemporaryRegistry registry;
    setOrFail(RegistryKey::create(Hive::CurrentUser, "Software\\Stale\\Below"), "x", RegistryValue::number(1));
    setOrFail(RegistryKey::create(Hive::CurrentUser, "Software\\Kept"), "Obsolete", RegistryValue::number(1));

    const std::string file =
        "\xEF\xBB\xBFREGEDIT4\n"
        "\n"
        "; the terminal's hardware key\n"
        "[HKEY_LOCAL_MACHINE\\Enum\\Root\\Modem\\0000]\n"
        "\"PORTNAME\"=\"COM2\"\n"
        "  \"AttachedTo\" = \"COM3\"   ; blanks around = and a comment\n"
        "@=\"Lumitra 모뎀\"\n"
        "\"Flags\"=DWORD:0000000A\n"
        "\"Data\"=hex:01,02,\\\n"
        "    03,04, \\\r\n"
        "  ff\n"
        "\"Path\"=hex(2):43,3a,5c,00\n"
        "\"Quad\"=hex(b):01,00,00,00,00,00,00,00\n"
        "\"Empty\"=hex:\n"
        "\"Escaped\"=\"a\\\\b\\\"c\\n\"\n"
        "\n"
        "[-HKEY_CURRENT_USER\\Software\\Stale]\n"
        "[HKCU\\Software\\Kept]\n"
        "\"Obsolete\"=-\n"
        "\"Brief\"=\"x\"\n"
        "\"Brief\"=-\n"
        "\"Last\"=dword:1";

    // Keys count every key header, including the deletion: 3. Values count every value line,
    // including the removals: 9 under the modem key and 4 under Kept, 13 in all.
    RegFileResult result = importRegFile(file);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.keys, 3u);
    EXPECT_EQ(result.values, 13u);

    auto modem = RegistryKey::open(Hive::LocalMachine, "Enum\\Root\\Modem\\0000");
    ASSERT_TRUE(modem);
    EXPECT_EQ(modem->queryString("PORTNAME", 16), "COM2");
    EXPECT_EQ(modem->queryString("AttachedTo", 16), "COM3");
    EXPECT_EQ(modem->query("")->text(), "Lumitra 모뎀");
    EXPECT_EQ(modem->query("Flags")->asNumber(), 10u);
    EXPECT_EQ(modem->query("Data")->data, (std::vector<uint8_t>{1, 2, 3, 4, 0xFF}));
    EXPECT_EQ(modem->query("Data")->type, ValueType::Binary);
    EXPECT_EQ(modem->query("Path")->type, ValueType::ExpandString);
    EXPECT_EQ(modem->query("Path")->data, bytesOf(std::string_view("C:\\\0", 4)));
    EXPECT_EQ(static_cast<uint32_t>(modem->query("Quad")->type), 11u);
    EXPECT_EQ(modem->query("Empty")->data.size(), 0u);
    EXPECT_EQ(modem->query("Escaped")->text(), "a\\b\"c\\n");

    // Deleting a key removes it together with its subkey Below.
    EXPECT_FALSE(RegistryKey::open(Hive::CurrentUser, "Software\\Stale"));
    auto kept = RegistryKey::open(Hive::CurrentUser, "Software\\Kept");
    ASSERT_TRUE(kept);
    // Obsolete existed before the import and was removed. Brief was set and then removed within
    // the file, so only Last remains.
    ASSERT_EQ(kept->values().size(), 1u);
    EXPECT_EQ(kept->values()[0].first, "Last");
    // dword:1 has a single digit, and short dword digits are accepted.
    EXPECT_EQ(kept->values()[0].second.asNumber(), 1u);
}

// In a version 5.00 file, quoted strings and hex(2)/hex(7) data are UTF-16LE and are stored as
// UTF-8. Plain hex: data is stored byte for byte.
TEST(RegFileImport, ReadsVersion5WithUtf16StringData) {
    TemporaryRegistry registry;
    const std::string file = fromUtf16Le(
        u"Windows Registry Editor Version 5.00\r\n"
        u"\r\n"
        u"[HKEY_CURRENT_USER\\Software\\Lumitra ISDN]\r\n"
        u"\"Connected TA\"=\"320\"\r\n"
        u"\"\uC124\uC815\"=\"\uAD50\uD658\uAE30\"\r\n"
        u"\"Exp\"=hex(2):25,00,41,00,00,00\r\n"
        u"\"Multi\"=hex(7):61,00,00,00,5c,d5,00,00,00,00\r\n"
        u"\"Raw\"=hex:61,00\r\n");

    RegFileResult result = importRegFile(file);
    ASSERT_TRUE(result.ok) << result.error;
    auto key = RegistryKey::open(Hive::CurrentUser, "Software\\Lumitra ISDN");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->queryString("Connected TA", 4), "320");
    // 10 bytes: three Hangul syllables of 3 UTF-8 bytes each, plus the terminator the import adds
    // to quoted strings.
    EXPECT_EQ(key->query("설정")->data, bytesOf(std::string_view("교환기\0", 10)));
    // The six UTF-16LE bytes of hex(2) become the three bytes "%", "A" and the zero terminator.
    EXPECT_EQ(key->query("Exp")->data, bytesOf(std::string_view("%A\0", 3)));
    // Ten bytes of hex(7) UTF-16LE become seven UTF-8 bytes: "a", a zero, a 3-byte Hangul
    // syllable, a zero, and the closing zero.
    EXPECT_EQ(key->query("Multi")->data, bytesOf(std::string_view("a\0한\0\0", 7)));
    EXPECT_EQ(key->query("Raw")->data, (std::vector<uint8_t>{0x61, 0x00})) << "binary stays as written";
}

// The import is all or nothing: if any line of a file fails, nothing the earlier lines created,
// set or deleted is kept.
TEST(RegFileImport, AMalformedFileChangesNothingAndSaysWhere) {
    TemporaryRegistry registry;
    setOrFail(RegistryKey::create(Hive::CurrentUser, "Software\\Existing"), "Kept", RegistryValue::string("yes"));
    const std::vector<std::string> before = dumpStore();

    // Lines 1 to 5 are sound and would create, set and delete; line 6 is bad.
    const std::string sound = "REGEDIT4\r\n"
                              "\r\n"
                              "[HKEY_CURRENT_USER\\Software\\New]\r\n"
                              "\"a\"=\"1\"\r\n"
                              "[-HKEY_CURRENT_USER\\Software\\Existing]\r\n";
    struct Case {
        std::string file;
        std::string error;
    };
    // A nine-digit dword fails like one with a bad digit. A blank field between two commas is an
    // invalid empty byte. A continuation backslash at the very end of the file is reported as data
    // running past the end.
    const std::vector<Case> cases{
        {"", "line 1: not a registry file"},
        {"REGEDIT5\r\n\r\n[HKEY_CURRENT_USER\\Software\\New]\r\n", "line 1: not a registry file"},
        {"REGEDIT4\r\n\r\n\"a\"=\"b\"\r\n", "line 3: value outside a key"},
        {sound + "\"c\"=\"d\"\r\n", "line 6: value under a deleted key"},
        {sound + "[HKCU\\Software\\New]\r\n\"b\"=dword:1234567x\r\n", "line 7: invalid dword"},
        {sound + "[HKCU\\Software\\New]\r\n\"b\"=dword:123456789\r\n", "line 7: invalid dword"},
        {sound + "[HKCU\\Software\\New]\r\n\"b\"=hex:01,0g\r\n", "line 7: invalid hex byte \"0g\""},
        {sound + "[HKCU\\Software\\New]\r\n\"b\"=hex:01,,02\r\n", "line 7: invalid hex byte \"\""},
        {sound + "[HKCU\\Software\\New]\r\n\"b\"=hex:01,\\\r\n  123\r\n", "line 7: invalid hex byte \"123\""},
        {sound + "[HKCU\\Software\\New]\r\n\"b\"=hex(zz):01\r\n", "line 7: invalid hex(type)"},
        {sound + "[HKCU\\Software\\New]\r\n\"b\"=hex:01,\\", "line 7: hex data continues past the end"},
        {sound + "[HKCU\\Software\\New]\r\n\"b\"=\"abc\r\n", "line 7: missing closing quote"},
        {sound + "[HKCU\\Software\\New]\r\n\"b\" \"c\"\r\n", "line 7: expected '='"},
        {sound + "[HKCU\\Software\\New]\r\n\"b\"=\"c\" junk\r\n", "line 7: unexpected text after the value"},
        {sound + "[HKCU\\Software\\New]\r\n\"b\"=12\r\n", "line 7: unrecognised value data"},
        {sound + "[HKEY_USERS\\.DEFAULT]\r\n", "line 6: unknown root key \"HKEY_USERS\""},
        {sound + "[HKCU\\Software\\\\Twice]\r\n", "line 6: invalid key name"},
        {sound + "[-HKEY_CURRENT_USER]\r\n", "line 6: a root key cannot be deleted"},
        {sound + "[HKCU\\Software\\Open\r\n", "line 6: key name without closing ']'"},
        {sound + "this is no line of a registry file\r\n", "line 6: not a key, a value or a comment"},
        {"\xFE\xFF\0R", "line 1: UTF-16 big-endian files are not supported"},
        {fromUtf16Le(u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\New]\r\n"
                     u"\"a\"=\"1\"\r\n\"b\"=hex(2):41,00,42\r\n"),
         "line 5: UTF-16 string data with an odd number of bytes"},
    };
    // The dump must match after every case, which shows that none of the sound lines before the
    // error took effect.
    for (const Case& c : cases) {
        RegFileResult result = importRegFile(c.file);
        EXPECT_FALSE(result.ok) << c.error;
        EXPECT_TRUE(result.error.starts_with(c.error)) << "expected: " << c.error << "\n  actual: " << result.error;
        EXPECT_EQ(dumpStore(), before) << c.error;
    }
}

// The store file is overwritten with plain text and then reopened, so the import has nowhere to
// write.
TEST(RegFileImport, AnUnusableStoreIsReportedAndKeptAsItWas) {
    TemporaryRegistry registry;
    {
        std::FILE* file = std::fopen(registry.file().c_str(), "wb");
        ASSERT_TRUE(file);
        std::fputs("this file is not a registry store, and must stay as it is", file);
        std::fclose(file);
    }
    registry.reopen();
    RegFileResult result = importRegFile("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\New]\r\n\"a\"=\"1\"\r\n");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "cannot write the registry: registry store unusable");
    // 57 bytes is the length of the text fputs wrote, which adds no newline. The refused import
    // left the file untouched.
    EXPECT_EQ(std::filesystem::file_size(registry.file()), 57u);
}

} // namespace
} // namespace lumitra::platform
