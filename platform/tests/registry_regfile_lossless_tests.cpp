// .reg files carry a store without loss, or are refused: REGEDIT4 files from
// a Korean PC (CP949), version 5.00 files only as UTF-16LE, and whatever a
// store holds exported so that it imports back the same.

#include "registry_dump.h"
#include "registry_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace lumitra::platform {
namespace {

using testing::dumpStore;
using testing::TemporaryRegistry;

// Copies the text's bytes one for one, so literals holding zero bytes or non-UTF-8 bytes become
// value data exactly as written.
std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// Reads the whole file as raw bytes, with no line-ending translation. A file that cannot be opened
// yields an empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Exports the store in the format, imports the file into a fresh store and
// compares the two.
void expectRoundTrip(RegFileFormat format) {
    // The dump is taken before the export so that it describes the store the file was made from.
    const std::vector<std::string> original = dumpStore();
    // Starts as Busy rather than None, so an export that never writes the error fails the
    // assertion below.
    RegistryError error = RegistryError::Busy;
    std::string reason;
    const std::string file = exportRegFile(std::nullopt, format, &error, &reason);
    ASSERT_EQ(error, RegistryError::None) << reason;
    // From here on, the import and the second dump act on this fresh store, which starts without
    // the exported keys. Matching dumps therefore mean the file alone carried every key and value.
    TemporaryRegistry copy;
    RegFileResult result = importRegFile(file);
    ASSERT_TRUE(result.ok) << result.error;
    // The dumps list names, types and data bytes in enumeration order, so a single changed byte or
    // type fails the comparison.
    EXPECT_EQ(dumpStore(), original);
}

// 교환기, 설정, 부가 서비스 and %windir%\시스템 in the Korean ANSI code page.
constexpr std::string_view kExchangeCp949 = "\xb1\xb3\xc8\xaf\xb1\xe2";
constexpr std::string_view kSettingCp949 = "\xbc\xb3\xc1\xa4";
constexpr std::string_view kServiceCp949 = "\xba\xce\xb0\xa1 \xbc\xad\xba\xf1\xbd\xba";
constexpr std::string_view kSystemPathHexCp949 = "25,77,69,6e,64,69,72,25,5c,bd,c3,bd,ba,c5,db,00";

// Builds a REGEDIT4 file with CRLF line ends and no byte order mark. The key name, the value name
// and the string data are raw CP949 bytes, and the Path value is hex(2) data in the same code
// page.
std::string koreanPcFile() {
    return "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\" + std::string(kExchangeCp949) + "]\r\n\"" +
           std::string(kSettingCp949) + "\"=\"" + std::string(kServiceCp949) + "\"\r\n\"Path\"=hex(2):" +
           std::string(kSystemPathHexCp949) + "\r\n";
}

// The import must turn the CP949 bytes into UTF-8, which is why the names and text are looked up
// here as UTF-8 literals.
TEST(RegFileCodePage, AKoreanPcsFileImportsWithItsKoreanIntact) {
    TemporaryRegistry registry;
    RegFileResult result = importRegFile(koreanPcFile());
    ASSERT_TRUE(result.ok) << result.error;
    auto key = RegistryKey::open(Hive::CurrentUser, "Software\\교환기");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->query("설정")->text(), "부가 서비스");
    const RegistryValue path = *key->query("Path");
    EXPECT_EQ(path.type, ValueType::ExpandString);
    // 19 bytes: "%windir%\" is 9 bytes, the three Hangul syllables take 3 UTF-8 bytes each (9),
    // and the terminating zero adds 1. Expandable string data imported from hex(2) is converted to
    // UTF-8 as well, not only quoted strings.
    EXPECT_EQ(path.data, bytesOf(std::string_view("%windir%\\시스템\0", 19)));

    // The imported Korean text must also survive export and re-import in both formats.
    for (RegFileFormat format : {RegFileFormat::Regedit4, RegFileFormat::Version5}) {
        SCOPED_TRACE(format == RegFileFormat::Regedit4 ? "REGEDIT4" : "5.00");
        expectRoundTrip(format);
    }
    // The Korean key name must appear in the REGEDIT4 output as UTF-8 bytes, not converted back to
    // CP949.
    EXPECT_NE(exportRegFile(std::nullopt, RegFileFormat::Regedit4).find("[HKEY_CURRENT_USER\\Software\\교환기]"),
              std::string::npos)
        << "REGEDIT4 exports are written as UTF-8";
}

// Each file must be refused with an error that starts with the expected text, and the store must
// stay exactly as it was. The key created first gives the dump something that a partial import
// could disturb.
TEST(RegFileCodePage, FilesOfNoKnownEncodingAreRefusedWhole) {
    TemporaryRegistry registry;
    ASSERT_TRUE(RegistryKey::create(Hive::CurrentUser, "Software\\Kept"));
    const std::vector<std::string> before = dumpStore();
    const std::string sourceDir = std::string(std::getenv("LUMITRA_SOURCE_DIR")) + "/platform/tests/data/regfile/";
    struct Case {
        std::string file;
        std::string error;
    };
    // The third case has a valid CP949 key but a value byte that fits neither encoding. The fourth
    // uses hex(1) string data that cannot be read as CP949. The last has a UTF-8 byte order mark
    // in front of a version 5.00 header, which is refused like the 8-bit case.
    const Case cases[] = {
        {readFile(sourceDir + "non-utf8-key-name.reg"), "line 2: the text is neither UTF-8 nor the Korean code page"},
        {readFile(sourceDir + "version5-header-in-8-bit-text.reg"), "line 1: a version 5.00 file must be UTF-16LE"},
        {"REGEDIT4\r\n\r\n[HKCU\\Software\\" + std::string(kExchangeCp949) + "]\r\n\"a\"=\"\x80\"\r\n",
         "line 4: the text is neither UTF-8 nor the Korean code page"},
        {"REGEDIT4\r\n\r\n[HKCU\\Software\\" + std::string(kExchangeCp949) + "]\r\n\"a\"=hex(1):ff,00\r\n",
         "line 4: string data that is not in the code page CP949"},
        {"\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n[HKCU\\Software\\x]\r\n",
         "line 1: a version 5.00 file must be UTF-16LE"},
    };
    for (const Case& c : cases) {
        RegFileResult result = importRegFile(c.file);
        EXPECT_FALSE(result.ok) << c.error;
        EXPECT_TRUE(result.error.starts_with(c.error)) << "expected: " << c.error << "\n  actual: " << result.error;
        EXPECT_EQ(dumpStore(), before) << c.error;
    }
}

// The file is written as UTF-16LE units without the FF FE mark, so the import has to recognise the
// encoding from the text itself.
TEST(RegFileCodePage, Version5WithoutItsByteOrderMarkIsRead) {
    TemporaryRegistry registry;
    std::string file;
    for (char16_t unit : std::u16string_view(u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\"
                                             u"\uAD50\uD658\uAE30]\r\n\"a\"=\"1\"\r\n")) {
        file += static_cast<char>(unit & 0xFF);
        file += static_cast<char>(unit >> 8);
    }
    RegFileResult result = importRegFile(file);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(RegistryKey::open(Hive::CurrentUser, "Software\\교환기")->query("a")->text(), "1");
}

// Random stores: names with every character a .reg line treats specially,
// data of every type with line breaks, zeros, quotes and, when asked, bytes
// that are not UTF-8.
class RandomStore {
public:
    // The same seed always gives the same store, so a failing seed named by the trace can be
    // rerun.
    explicit RandomStore(unsigned seed) : random_(seed) {}

    // Creates six keys. Odd k get a nested second level named from k + 10, so the numbers never
    // collide. k = 0 and 3 go under LocalMachine and the rest under CurrentUser. Each key gets
    // eight values, the first being the unnamed default value.
    void fill(bool withNonUtf8Strings) {
        for (int k = 0; k < 6; ++k) {
            const std::string path = "Software\\" + keyName(k) + (k % 2 ? "\\" + keyName(k + 10) : "");
            auto key = RegistryKey::create(k % 3 ? Hive::CurrentUser : Hive::LocalMachine, path);
            ASSERT_TRUE(key) << path;
            for (int v = 0; v < 8; ++v) {
                const std::string valueName = v == 0 ? std::string() : name(v);
                ASSERT_TRUE(key->set(valueName, value(withNonUtf8Strings))) << valueName;
            }
        }
    }

private:
    // A unique name (by its number) with awkward characters around it;
    // value names may hold backslashes.
    std::string name(int number) {
        // None of the pieces contains a digit, so the number's digits are the only digits in a
        // name, and different numbers give different names.
        static const std::vector<std::string> pieces = {"\"", "\\", "]", "[", "@", "=", ";", " ", "\t",
                                                        "한글", "\x01", "\x7f", "-", "hex:", "dword:", ","};
        std::string text = std::to_string(number);
        // pick(4) wraps the number in zero to three pairs of pieces, one piece before and one
        // after per pair.
        for (int i = pick(4); i > 0; --i) {
            text = pieces[static_cast<size_t>(pick(static_cast<int>(pieces.size())))] + text;
            text += pieces[static_cast<size_t>(pick(static_cast<int>(pieces.size())))];
        }
        // Half the names end in a backslash, which a .reg line must escape inside quotes.
        return text + (pick(2) ? "\\" : "");
    }

    // Backslashes separate the names of a key path.
    std::string keyName(int number) {
        std::string text = name(number);
        // Removing every backslash keeps a key name from being split into extra path levels. The
        // digits stay, so the name remains unique.
        std::erase(text, '\\');
        return text;
    }

    // Joins zero to four text pieces, so empty data and text with CR, LF, quotes and trailing
    // backslashes all occur.
    RegistryValue value(bool withNonUtf8Strings) {
        static const std::vector<std::string> texts = {"", "a\r\nb", "\"q\"", "\\", "교환기", "\t", "x\0y",
                                                       "end\\", "; not a comment", "\r"};
        std::string text;
        for (int i = pick(5); i > 0; --i)
            text += texts[static_cast<size_t>(pick(static_cast<int>(texts.size())))];
        // The two bytes added here are not valid UTF-8. Only REGEDIT4 is expected to carry such
        // strings.
        if (withNonUtf8Strings && pick(2))
            text += "\xff\xcb";
        std::vector<uint8_t> data(text.begin(), text.end());
        // Seven kinds of data. ExpandString gets one terminating zero, MultiString gets two, and
        // case 5 stores String data with no terminator. The default case stores 0 to 199 random
        // bytes as binary.
        switch (pick(7)) {
        case 0: return RegistryValue::string(text);
        case 1: data.push_back(0); return RegistryValue{ValueType::ExpandString, data};
        case 2: data.insert(data.end(), {0, 0}); return RegistryValue{ValueType::MultiString, data};
        case 3: return RegistryValue::number(static_cast<uint32_t>(random_()));
        case 4: return RegistryValue{ValueType::None, data};
        case 5: return RegistryValue{ValueType::String, data};  // unterminated
        default: {
            std::vector<uint8_t> bytes(static_cast<size_t>(pick(200)));
            for (uint8_t& byte : bytes)
                byte = static_cast<uint8_t>(random_());
            return RegistryValue::binary(bytes);
        }
        }
    }

    // Returns a value from 0 to count - 1. count must be positive, since a zero divisor is
    // undefined.
    int pick(int count) { return static_cast<int>(random_() % static_cast<unsigned>(count)); }

    std::mt19937 random_;
};

// Twenty seeded stores of valid UTF-8 text, each exported and re-imported in both formats.
TEST(RegFileLossless, AnyStoreOfTextComesBackFromBothFormats) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TemporaryRegistry registry;
        RandomStore(seed).fill(false);
        expectRoundTrip(RegFileFormat::Regedit4);
        expectRoundTrip(RegFileFormat::Version5);
    }
}

// Stores holding non-UTF-8 string bytes must round-trip through REGEDIT4. Version 5.00 has to
// refuse the same data instead.
TEST(RegFileLossless, StringsOfRawBytesComeBackFromRegedit4AndAreRefusedByVersion5) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TemporaryRegistry registry;
        RandomStore(seed).fill(true);
        expectRoundTrip(RegFileFormat::Regedit4);
    }
    TemporaryRegistry registry;
    ASSERT_TRUE(RegistryKey::create(Hive::CurrentUser, "Software\\x")->set("raw", RegistryValue::string("\xcb")));
    RegistryError error = RegistryError::None;
    std::string reason;
    const std::string file = exportRegFile(std::nullopt, RegFileFormat::Version5, &error, &reason);
    EXPECT_EQ(error, RegistryError::NotRepresentable);
    EXPECT_NE(reason.find("\"raw\" in [HKEY_CURRENT_USER\\Software\\x] is not UTF-8"), std::string::npos) << reason;
    // 82 bytes: the 2-byte FF FE mark plus 2 bytes for each of the 40 header characters (36 for
    // the title and 4 for the two CRLFs). No key line is written once a value cannot be
    // represented.
    EXPECT_EQ(file.size(), 2u + 2u * std::string_view("Windows Registry Editor Version 5.00\r\n\r\n").size())
        << "the header alone";
}

// Each case uses its own fresh registry, so only one unrepresentable name is in the store at a
// time. Both formats must report it as NotRepresentable, with a reason that starts with the
// expected text.
TEST(RegFileLossless, NamesAFileCannotHoldAreRefused) {
    struct Case {
        std::string key;
        std::string value;
        std::string reason;
    };
    const Case cases[] = {
        {"Software\\\xff\xfe", "v", "a key name that is not UTF-8 text in [HKEY_CURRENT_USER\\Software\\"},
        {"Software\\two\nlines", "v", "a key name with a line break"},
        {"Software\\ok", "two\nlines", "a value name with a line break in [HKEY_CURRENT_USER\\Software\\ok]"},
        {"Software\\ok", "\xcb", "a value name that is not UTF-8 text"},
    };
    for (const Case& c : cases) {
        TemporaryRegistry registry;
        ASSERT_TRUE(RegistryKey::create(Hive::CurrentUser, c.key)->set(c.value, RegistryValue::number(1))) << c.reason;
        for (RegFileFormat format : {RegFileFormat::Regedit4, RegFileFormat::Version5}) {
            RegistryError error = RegistryError::None;
            std::string reason;
            exportRegFile(std::nullopt, format, &error, &reason);
            EXPECT_EQ(error, RegistryError::NotRepresentable) << c.reason;
            EXPECT_TRUE(reason.starts_with(c.reason)) << "expected: " << c.reason << "\n  actual: " << reason;
        }
    }
}

} // namespace
} // namespace lumitra::platform
