// The read-only probes on a PC built for each test.

#include "footprint_test_support.h"
#include "lumitra/facts/driver_footprint.h"
#include "lumitra/facts/registry.h"
#include "lumitra/footprint/probes.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace lumitra::footprint {
namespace {

namespace fs = std::filesystem;
using testing::makeKey;
using testing::writeFile;

// Each case rewrites the same value. "Windows 95" and "4.00.950" read as 95 and "Windows 98" as
// 98; "Windows Me", "Windows 2000", "Windows 9x 95", a lone "9" and empty text all read as 0.
TEST(FootprintWindowsVersion, ReadsTheFirstNineOfTheVersionText) {
    struct Case {
        const char* text;
        int version;
    } cases[] = {
        {"Windows 95", 95}, {"Windows 98", 98}, {"4.00.950", 95},  {"Windows Me", 0},
        {"Windows 2000", 0}, {"Windows 9x 95", 0}, {"9", 0},        {"", 0},
    };
    for (const Case& c : cases) {
        makeKey(facts::kWindowsVersionKey, {{facts::kWindowsVersionValue, c.text}});
        EXPECT_EQ(windowsVersion(), c.version) << c.text;
    }
}

// Every way of failing to read the value reads as 0, not as an error.
TEST(FootprintWindowsVersion, MissingKeyValueOrTooLongAValueIsNeither) {
    EXPECT_EQ(windowsVersion(), 0) << "no key";
    makeKey(facts::kWindowsVersionKey, {{"Other", "Windows 98"}});
    EXPECT_EQ(windowsVersion(), 0) << "no value";
    const std::string tooLong = "Windows 98" + std::string(118, ' ');  // 129 bytes with its zero
    makeKey(facts::kWindowsVersionKey, {{facts::kWindowsVersionValue, tooLong}});
    EXPECT_EQ(windowsVersion(), 0) << "does not fit the 128-byte buffer";
    // substr(1) drops the leading W, leaving 127 characters, 128 bytes with the zero, which fits
    // and still reads as 98.
    makeKey(facts::kWindowsVersionKey, {{facts::kWindowsVersionValue, tooLong.substr(1)}});
    EXPECT_EQ(windowsVersion(), 98) << "fits exactly";
}

TEST(FootprintSubkeyCount, CountsDirectSubkeysOnly) {
    EXPECT_EQ(subkeyCount("Enum\\SERENUM\\SQBX320"), 0u);
    makeKey("Enum\\SERENUM\\SQBX320");
    // A key with no subkeys counts 0, the same as the missing key above.
    EXPECT_EQ(subkeyCount("Enum\\SERENUM\\SQBX320"), 0u);
    // Making the nested key creates 0000 on the way, so the parent has two direct children, 0000
    // and 0001, and Deeper is not counted.
    makeKey("Enum\\SERENUM\\SQBX320\\0000\\Deeper");
    makeKey("Enum\\SERENUM\\SQBX320\\0001");
    // The lower-case path shows key paths are matched in any case.
    EXPECT_EQ(subkeyCount("enum\\serenum\\sqbx320"), 2u);
}

TEST(FootprintMatchingSubkeyCount, IgnoresCaseAndWantsTheSecondValueWhenNamed) {
    const std::string parent(facts::kNetTransportKey);
    // A missing parent counts 0, not an error.
    EXPECT_EQ(matchingSubkeyCount("TCP/IP", parent, "DriverDesc", "DriverDate"), 0u) << "missing parent";
    // 0000 matches in lower case and has a date; 0001 has no date; 0002 names another protocol;
    // 0003 has a trailing space; 0004's 128-character date needs 129 bytes with its zero.
    makeKey(parent + "\\0000", {{"DriverDesc", "tcp/ip"}, {"DriverDate", " 5-11-1998"}});
    makeKey(parent + "\\0001", {{"DriverDesc", "TCP/IP"}});
    makeKey(parent + "\\0002", {{"DriverDesc", "IPX/SPX-compatible Protocol"}, {"DriverDate", "x"}});
    makeKey(parent + "\\0003", {{"DriverDesc", "TCP/IP "}, {"DriverDate", "x"}});
    makeKey(parent + "\\0004", {{"DriverDesc", "TCP/IP"}, {"DriverDate", std::string(128, 'x')}});
    // 0000, 0001 and 0004 match on the description alone; 0003's trailing space keeps it out, so
    // case is ignored but spaces are not.
    EXPECT_EQ(matchingSubkeyCount("TCP/IP", parent, "DriverDesc"), 3u);
    EXPECT_EQ(matchingSubkeyCount("TCP/IP", parent, "DriverDesc", "DriverDate"), 1u)
        << "0001 has no date; 0004's date does not fit the buffer";
}

TEST(FootprintMatchingSubkeyCount, AModemEntryInCapitalsMatchesThePortDriver) {
    const std::string modems(facts::kModemClassKey);
    makeKey(modems + "\\0000", {{"PortDriver", "QBXMODEM.VXD"}});
    makeKey(modems + "\\0001", {{"PortDriver", "serialui.vxd"}});
    makeKey(modems + "\\0002", {{"Other", "qbxmodem.vxd"}});
    // Only 0000 counts: 0001 names another driver, and 0002 holds the name under another value.
    EXPECT_EQ(matchingSubkeyCount("qbxmodem.vxd", modems, "PortDriver"), 1u);
}

TEST(FootprintFilePresence, FindsFilesInEitherFolderWhateverTheirCase) {
    EXPECT_FALSE(filePresent({Folder::System, "QBXUI.DLL"}));
    // Files are written in cases that differ from the names looked up below.
    writeFile("C:\\WINDOWS\\SYSTEM\\qbxui.dll", "x");
    writeFile("C:\\WINDOWS\\INF\\QbxModem.inf", "x");
    EXPECT_TRUE(filePresent({Folder::System, "QBXUI.DLL"}));
    EXPECT_TRUE(filePresent({Folder::Inf, "QBXMODEM.INF"}));
    EXPECT_FALSE(filePresent({Folder::Inf, "QBXUI.DLL"})) << "the system file is not in the inf folder";
    // The link's target does not exist, yet the probe counts the directory entry as present.
    fs::create_symlink("/nonexistent/target", testing::hostPath("C:\\WINDOWS\\SYSTEM\\QBX310D.VXD"));
    EXPECT_TRUE(filePresent({Folder::System, "QBX310D.VXD"})) << "a link is an entry, wherever it points";
}

TEST(FootprintInstalledModels, FollowsThePortDriversInTheSystemFolder) {
    EXPECT_EQ(installedModels(), (std::array<bool, 5>{false, false, false, false, false}));
    writeFile("C:\\WINDOWS\\SYSTEM\\QBXMODEM.VXD", "x");
    writeFile("C:\\WINDOWS\\SYSTEM\\dqbxmodm.vxd", "x");
    // Each port driver in the system folder sets its own model's slot whatever its case; here
    // QBXMODEM.VXD sets the first and dqbxmodm.vxd the fifth.
    EXPECT_EQ(installedModels(), (std::array<bool, 5>{true, false, false, false, true}));
}

TEST(FootprintInfMentions, ReadsPiecesAndSkipsOnlyTheFirst) {
    // The cases show a file read in pieces that end at a line end or after 499 characters, with
    // the first piece skipped. 520 separators make the first piece 499 of them, so the name in the
    // second piece is found.
    const std::string longFirstLine = std::string(520, ';') + "QBX320D\n";
    // "[Version]\n" is the skipped first piece; 495 separators plus "QBX3" fill the next 499
    // characters, and "20D" starts another piece.
    const std::string splitName = std::string(495, ';') + "QBX320D\n";  // "QBX3" | "20D"
    struct Case {
        const char* name;
        std::string content;
        bool mentions;
    } cases[] = {
        {"on the first line only", "; QBX320D\n[Version]\n", false},
        {"on a later line", "[Version]\nClass=Modem\n%QBX320D%=Modem1\n", true},
        {"in another case", "[Version]\nqbx320d\n", false},
        {"after a repeated first character", "[Version]\nQQBX32QBX320D\n", true},
        {"after 499 characters of the first line", longFirstLine, true},
        {"across the end of a piece", "[Version]\n" + splitName, false},
        {"behind a zero byte in its piece", std::string("[Version]\nx\0QBX320D\n", 20), false},
        {"in a file without line ends", "QBX320D QBX320D", false},
        {"empty", "", false},
    };
    // Every case overwrites the same oem9.inf.
    for (const Case& c : cases) {
        const fs::path file = writeFile("C:\\WINDOWS\\INF\\oem9.inf", c.content);
        EXPECT_EQ(infMentions(file, "QBX320D"), c.mentions) << c.name;
    }
}

TEST(FootprintInfMentions, WhatIsNoPlainFileMentionsNothingAndNeverBlocks) {
    const fs::path fifo = testing::hostPath("C:\\WINDOWS\\INF\\oem1.inf");
    // A FIFO with no writer would block an ordinary open for reading; the probe must return false
    // without waiting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(infMentions(fifo, "QBX320D"));
    const fs::path folder = testing::hostPath("C:\\WINDOWS\\INF\\oem2.inf");
    fs::create_directory(folder);
    EXPECT_FALSE(infMentions(folder, "QBX320D"));
    EXPECT_FALSE(infMentions(testing::hostPath("C:\\WINDOWS\\INF\\missing.inf"), "QBX320D"));
    // None of these entries is counted, though oem1.inf and oem2.inf have copy names.
    EXPECT_EQ(infMentionCount("QBX320D"), 0u);
}

TEST(FootprintInfMentionCount, CountsEachCopyOnceOverBothPatterns) {
    // Copies are oem*.inf in the INF folder and *.inf under its OTHER folder, matched in any case.
    // Each file counts once however many lines name the model.
    const std::string mentions = "[Version]\nQBX320D\nQBX320D again\n";
    EXPECT_EQ(infMentionCount("QBX320D"), 0u);
    writeFile("C:\\WINDOWS\\INF\\oem0.inf", mentions);
    EXPECT_EQ(infMentionCount("QBX320D"), 1u) << "one copy, however many lines mention it";
    writeFile("C:\\WINDOWS\\INF\\OTHER\\Lumitra.inf", mentions);
    EXPECT_EQ(infMentionCount("QBX320D"), 2u);
    writeFile("C:\\WINDOWS\\INF\\OEM7.INF", mentions);
    EXPECT_EQ(infMentionCount("QBX320D"), 3u) << "patterns match whatever the case";
    writeFile("C:\\WINDOWS\\INF\\XQBXMODM.INF", mentions);
    writeFile("C:\\WINDOWS\\INF\\oem8.txt", mentions);
    writeFile("C:\\WINDOWS\\INF\\OTHER\\Lumitra.txt", mentions);
    writeFile("C:\\WINDOWS\\INF\\oem5.inf", "[Version]\nQBX330DX\n");
    // XQBXMODM.INF, the .txt files and oem5.inf, which names only QBX330DX, add nothing for
    // QBX320D.
    EXPECT_EQ(infMentionCount("QBX320D"), 3u) << "the INF itself and other names are no copies";
    EXPECT_EQ(infMentionCount("QBX330DX"), 1u);
    // One line naming two models adds QBX330DX's second copy and QP9000DLX's only one;
    // infMentionCounts returns counts in the order the names are given.
    writeFile("C:\\WINDOWS\\INF\\oem6.inf", "[Version]\nQP9000DLX QBX330DX\n");
    EXPECT_EQ(infMentionCounts({"QBX320D", "QBX330DX", "QP9000DLX", "QBX150D"}),
              (std::vector<size_t>{3, 2, 1, 0}))
        << "several models in one reading, several on one line";
}

} // namespace
} // namespace lumitra::footprint
