// lumienv's environment and registry commands, run as the built program.

#include "lumienv_run.h"

#include "lumitra/testsupport/files.h"
#include "lumitra/testsupport/temporary_root.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using lumitra::testsupport::TemporaryRoot;

namespace {

// Each test gets its own TemporaryRoot. root can be read from it because environment is declared
// first, and members initialise in declaration order.
class Lumienv : public ::testing::Test {
protected:
    TemporaryRoot environment;
    const fs::path root = environment.path();
    LumienvResult run(const std::vector<std::string>& args) { return runLumienv(root, args); }
    // Binary mode lets CRLF line ends and UTF-16 bytes reach the file unchanged. The temporary
    // stream closes, and so flushes, at the end of the statement, before any later run reads the
    // file.
    void writeFile(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
};

// UTF-16LE with a byte-order mark, as the registry editor writes version 5.00 files.
std::string utf16le(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    // Each 16-bit unit is written low byte first, so u'A' (0x0041) gives 0x41 then 0x00. A
    // character outside the BMP is already two units in a u16string, and they are written one
    // after the other.
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

} // namespace

// This test calls runLumienv directly because its environment must be a path that does not exist
// yet. init has to create it, print exactly that path and a newline, and lay down the drive tree
// and registry.db.
TEST_F(Lumienv, InitCreatesTheEnvironmentAndPrintsItsRoot) {
    fs::path fresh = root / "new";
    LumienvResult result = runLumienv(fresh, {"init"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, fresh.string() + "\n");
    EXPECT_TRUE(fs::is_directory(fresh / "drive_c/WINDOWS/INF"));
    EXPECT_TRUE(fs::exists(fresh / "registry.db"));
}

// Each value is set under the abbreviated hive and queried back under the full hive name in other
// letter case, so lookups must accept both forms. A DWORD prints in hex and decimal: 0x2a is shown
// as 0x0000002a (42). Binary data prints as comma-separated hex bytes.
TEST_F(Lumienv, SetsAndQueriesValuesOfEachType) {
    struct Case {
        const char* value;
        const char* type;
        const char* data;
        const char* shown;
    } cases[] = {
        {"Connected TA", "REG_SZ", "320", "320"},
        {"Korean", "REG_SZ", "교환기 설정", "교환기 설정"},
        {"Count", "REG_DWORD", "0x2a", "0x0000002a (42)"},
        {"Blob", "REG_BINARY", "01,ff,7e", "01,ff,7e"},
        {"@", "REG_SZ", "default text", "default text"},
    };
    for (const auto& c : cases) {
        // The ASSERT ends the test at the first set that fails, instead of querying a value that
        // was never stored.
        ASSERT_EQ(run({"reg", "set", "HKCU\\Software\\Lumitra ISDN", c.value, c.type, c.data}).status, 0) << c.value;
        LumienvResult result = run({"reg", "query", "HKEY_CURRENT_USER\\SOFTWARE\\lumitra isdn", c.value});
        EXPECT_EQ(result.status, 0) << c.value << result.err;
        EXPECT_EQ(result.out, std::string(c.shown) + "\n") << c.value;
    }
}

// The cases pin down these exit statuses: 2 for bad usage or arguments, 3 for a missing key or
// value, 1 for an import that fails, and 4 for a window that is not there. The send and text cases
// naming window x expect 2, so their arguments are checked before any window is looked up.
TEST_F(Lumienv, ReportsBadArgumentsAndMissingKeysWithTheirExitStatus) {
    // This set creates HKLM\Software\A, so the missing-value case reaches an existing key. Its own
    // status is not checked.
    run({"reg", "set", "HKLM\\Software\\A", "x", "REG_SZ", "1"});
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"reg", "set", "HKLM\\Software\\A", "n", "REG_DWORD", "banana"}, 2},
        {{"reg", "set", "HKLM\\Software\\A", "n", "REG_DWORD", "0x100000000"}, 2},
        {{"reg", "set", "HKLM\\Software\\A", "n", "REG_BINARY", "0g"}, 2},
        {{"reg", "set", "HKXX\\Software", "n", "REG_SZ", "1"}, 2},
        {{"reg", "query", "HKLM\\Software\\Missing"}, 3},
        {{"reg", "query", "HKLM\\Software\\A", "missing"}, 3},
        {{"reg", "delete", "HKLM\\Software\\Missing"}, 3},
        {{"reg", "import", (root / "nonexistent.reg").string()}, 1},
        {{"com", "COM5", "/dev/null"}, 2},
        {{"install-terminal", "999", "COM2"}, 2},
        {{"install-terminal", "320", "LPT1"}, 2},
        {{"send", "No Such Window", "1"}, 4},
        {{"send", "x", "notanumber"}, 2},
        {{"text", "No Such Window", "2:1005"}, 4},
        {{"text", "x", "a:b"}, 2},
    };
    for (const auto& c : cases) {
        LumienvResult result = run(c.args);
        std::string joined;
        for (const auto& word : c.args)
            joined += word + " ";
        EXPECT_EQ(result.status, c.status) << joined << result.err;
        // Every case here expects a non-zero status, so each must also explain itself on stderr.
        if (c.status != 0) {
            EXPECT_FALSE(result.err.empty()) << joined;
        }
    }
}

// Deleting DROP removes drop, so value names match regardless of case. Deleting B takes its subkey
// C with it, while A and its other value remain.
TEST_F(Lumienv, DeletesValuesAndKeysWithTheirSubkeys) {
    run({"reg", "set", "HKLM\\Software\\A\\B\\C", "v", "REG_SZ", "1"});
    run({"reg", "set", "HKLM\\Software\\A", "keep", "REG_SZ", "1"});
    run({"reg", "set", "HKLM\\Software\\A", "drop", "REG_SZ", "1"});
    EXPECT_EQ(run({"reg", "delete", "HKLM\\Software\\A", "DROP"}).status, 0);
    EXPECT_EQ(run({"reg", "query", "HKLM\\Software\\A", "drop"}).status, 3);
    EXPECT_EQ(run({"reg", "query", "HKLM\\Software\\A", "keep"}).status, 0);
    EXPECT_EQ(run({"reg", "delete", "HKLM\\Software\\A\\B"}).status, 0);
    EXPECT_EQ(run({"reg", "query", "HKLM\\Software\\A\\B\\C"}).status, 3);
    EXPECT_EQ(run({"reg", "query", "HKLM\\Software\\A"}).status, 0);
}

// The Quoted value escapes its quotes and backslash in the file, and the query must print it
// unescaped as a "b" c\d. The hex value must read back as the same comma-separated bytes.
TEST_F(Lumienv, RoundTripsARegFileInBothFormats) {
    const std::string regedit4 =
        "REGEDIT4\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Lumitra ISDN]\r\n"
        "\"Connected TA\"=\"320\"\r\n"
        "\"Switch Type\"=dword:00000003\r\n"
        "\"설명\"=\"교환기 및 부가 서비스 설정\"\r\n"
        "\"Quoted\"=\"a \\\"b\\\" c\\\\d\"\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Lumitra ISDN\\Firmware]\r\n"
        "\"password\"=hex:00,01,02,fe,ff\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Enum\\KORVANIS\\SQBX320D\\0000]\r\n"
        "\"PORTNAME\"=\"COM2\"\r\n";
    writeFile(root / "in.reg", regedit4);
    ASSERT_EQ(run({"reg", "import", (root / "in.reg").string()}).status, 0);

    EXPECT_EQ(run({"reg", "query", "HKCU\\Software\\Lumitra ISDN", "설명"}).out, "교환기 및 부가 서비스 설정\n");
    EXPECT_EQ(run({"reg", "query", "HKCU\\Software\\Lumitra ISDN", "Quoted"}).out, "a \"b\" c\\d\n");
    EXPECT_EQ(run({"reg", "query", "HKCU\\Software\\Lumitra ISDN\\Firmware", "password"}).out, "00,01,02,fe,ff\n");

    // Only --regedit4 is passed as a flag. The v5 pass sends no format flag, so an export without
    // one must produce the UTF-16LE form checked below.
    for (const char* format : {"--regedit4", "--v5"}) {
        std::vector<std::string> exportArgs{"reg", "export", "HKCU\\Software\\Lumitra ISDN", "-o",
                                            (root / "out.reg").string()};
        if (std::string(format) == "--regedit4")
            exportArgs.push_back(format);
        ASSERT_EQ(run(exportArgs).status, 0) << format;
        std::string exported = lumitra::testsupport::fileText(root / "out.reg");
        if (std::string(format) == "--v5") {
            EXPECT_EQ(exported.substr(0, 2), "\xFF\xFE") << "version 5.00 files are UTF-16LE";
        }

        // Into a second, empty environment, and back out: the same file.
        TemporaryRoot otherEnvironment;
        const fs::path other = otherEnvironment.path();
        ASSERT_EQ(runLumienv(other, {"reg", "import", (root / "out.reg").string()}).status, 0) << format;
        // Index 4 is the path after -o; the rest, including any format flag, stays the same.
        exportArgs[4] = (other / "again.reg").string();
        ASSERT_EQ(runLumienv(other, exportArgs).status, 0);
        EXPECT_EQ(lumitra::testsupport::fileText(other / "again.reg"), exported) << format;
        EXPECT_EQ(runLumienv(other, {"reg", "query", "HKCU\\Software\\Lumitra ISDN", "설명"}).out,
                  "교환기 및 부가 서비스 설정\n")
            << format;
        EXPECT_EQ(runLumienv(other, {"reg", "query", "HKCU\\Software\\Lumitra ISDN", "Switch Type"}).out,
                  "0x00000003 (3)\n")
            << format;
        EXPECT_EQ(runLumienv(other, {"reg", "query", "HKCU\\Software\\Lumitra ISDN\\Firmware", "password"}).out,
                  "00,01,02,fe,ff\n")
            << format;
    }
}

TEST_F(Lumienv, ImportsAVersion5FileInUtf16) {
    std::u16string text =
        u"Windows Registry Editor Version 5.00\r\n\r\n"
        u"[HKEY_CURRENT_USER\\Software\\Lumitra ISDN]\r\n"
        u"\"Connected TA\"=\"330\"\r\n"
        u"\"제목\"=\"Lumitra 관리자\"\r\n";
    writeFile(root / "v5.reg", utf16le(text));
    ASSERT_EQ(run({"reg", "import", (root / "v5.reg").string()}).status, 0);
    EXPECT_EQ(run({"reg", "query", "HKCU\\Software\\Lumitra ISDN", "제목"}).out, "Lumitra 관리자\n");
    EXPECT_EQ(run({"reg", "query", "HKCU\\Software\\Lumitra ISDN", "connected ta"}).out, "330\n");
}

TEST_F(Lumienv, AMalformedRegFileChangesNothing) {
    writeFile(root / "bad.reg",
              "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\X]\r\n\"a\"=\"1\"\r\n\"b\"=dword:nothex\r\n");
    LumienvResult result = run({"reg", "import", (root / "bad.reg").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("line 5"), std::string::npos) << result.err;
    EXPECT_EQ(run({"reg", "query", "HKCU\\Software\\X"}).status, 3);
}

// Model names come in several forms (full name, bare code, lower case), and the port com3 must be
// stored as COM3. All cases share one environment, so each install overwrites Connected TA.
// Because hardwareKey ends in 000, the instances checked are ...0000 and ...0001.
TEST_F(Lumienv, InstallTerminalLeavesTheKeysOfTheTerminalsInstallation) {
    struct Case {
        const char* model;
        const char* code;
        const char* hardwareKey;
    } cases[] = {
        {"QBX320D", "320", "HKLM\\Enum\\KORVANIS\\SQBX320D\\000"},
        {"330", "330", "HKLM\\Enum\\KORVANIS\\SQBX3X0D\\000"},
        {"qbx310d", "310", "HKLM\\Enum\\FERNLIGHTCO\\QBX310D\\000"},
        {"QP9000DLX", "190", "HKLM\\Enum\\KORVANIS\\QP9000D\\000"},
        {"150", "150", "HKLM\\Enum\\KORVANIS\\SQBX150D\\000"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run({"install-terminal", c.model, "com3"}).status, 0) << c.model;
        EXPECT_EQ(run({"reg", "query", "HKCU\\Software\\Lumitra ISDN", "Connected TA"}).out, std::string(c.code) + "\n");
        std::string instance0 = std::string(c.hardwareKey) + "0", instance1 = std::string(c.hardwareKey) + "1";
        EXPECT_EQ(run({"reg", "query", instance0, "PORTNAME"}).out, "COM3\n") << c.model;
        EXPECT_EQ(run({"reg", "query", instance0, "AttachedTo"}).out, "COM3\n") << c.model;
        EXPECT_EQ(run({"reg", "query", instance1, "PORTNAME"}).status, 0) << c.model;
    }
}

// The port becomes a symbolic link named in lower case under dosdevices, pointing at the given
// device path.
TEST_F(Lumienv, ComMapsAPortToADevice) {
    ASSERT_EQ(run({"com", "COM2", "/dev/null"}).status, 0);
    EXPECT_EQ(fs::read_symlink(root / "dosdevices/com2"), fs::path("/dev/null"));
}
