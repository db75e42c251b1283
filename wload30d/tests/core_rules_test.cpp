// The upgrade's rules that need no terminal: the check answer, versions,
// progress, image names and block structure, the settings' order.

#include <gtest/gtest.h>

#include "lumitra/facts/registry.h"
#include "lumitra/platform/registry.h"
#include "lumitra/wload30d/connection_check.h"
#include "lumitra/wload30d/download.h"
#include "lumitra/wload30d/firmware_image.h"
#include "lumitra/wload30d/ftp_update.h"
#include "lumitra/wload30d/queries.h"
#include "lumitra/wload30d/upgrade_flow.h"
#include "lumitra/wload30d/upgrade_settings.h"
#include "upgrade_test_support.h"

namespace lumitra::wload30d {
namespace {

// Feeds an answer to a ConnectionCheck one byte at a time until the check wants no more. stored()
// then shows how many bytes it took before stopping, for example 20 of the 25 'A's.
ConnectionCheck collect(std::string_view answer) {
    ConnectionCheck check;
    for (char byte : answer) {
        if (!check.wantsMore())
            break;
        check.take(static_cast<uint8_t>(byte));
    }
    return check;
}

// Each case pairs an answer with the expected verdict, the count of stored bytes and the exact
// failure message. The message's trailing numbers differ by case: "0.7" for the six-byte answer,
// "0.20" for the empty one and "9.20" after nine strays.
TEST(WloadConnectionCheck, AnswersAndVerdicts) {
    using Verdict = ConnectionCheck::Verdict;
    struct Case {
        std::string answer;
        Verdict verdict;
        std::size_t stored;
        std::string message;
    } cases[] = {
        // The terminal's framed answer: the DLE after the final LF fills the
        // third place after "K".
        {"\x10\x11\r\nOK\r\n\x10" "1", Verdict::Passed, 9, ""},
        {"\r\nOK\r\nX", Verdict::Passed, 7, ""},
        // Ending at LF leaves the position three after "K" unfilled.
        {"\r\nOK\r\n", Verdict::FailedWithMessage, 6, "COM Port Connect fail, Retry 0.7"},
        {"", Verdict::FailedWithMessage, 0, "COM Port Connect fail, Retry 0.20"},
        // Twenty bytes without a "K" end the collection without an OK.
        {std::string(25, 'A'), Verdict::FailedQuietly, 20, ""},
        // Nine strays end it with the message, whatever else came.
        {"123456789\r\nOK\r\n\x10", Verdict::FailedWithMessage, 9, "COM Port Connect fail, Retry 9.20"},
        {"\r\nO1K\r\n\x10", Verdict::FailedQuietly, 8, ""},
    };
    // An empty expected message means the message is not checked, not that it must be empty.
    for (const Case& c : cases) {
        ConnectionCheck check = collect(c.answer);
        EXPECT_EQ(check.verdict(), c.verdict) << c.answer;
        EXPECT_EQ(check.stored(), c.stored) << c.answer;
        if (!c.message.empty()) {
            EXPECT_EQ(check.failureMessage(), c.message);
        }
    }
}

// versionFromAnswer reads the four digits after the two leading bytes, so "0200" becomes "2.00"
// and "0102" becomes "1.02", and isOldRom then flags both as old.
TEST(WloadVersions, OldRomAndComparison) {
    struct Case {
        std::string digits;
        std::string version;
        bool old;
    } cases[] = {{"0200", "2.00", true}, {"0102", "1.02", true}, {"0262", "2.62", false}, {"0310", "3.10", false}};
    for (const Case& c : cases) {
        auto version = versionFromAnswer("\r\n" + c.digits + "\r\n");
        ASSERT_TRUE(version.has_value());
        EXPECT_EQ(*version, c.version);
        EXPECT_EQ(isOldRom(*version), c.old) << c.version;
    }
    // A seven-byte answer, one byte short of the eight used above, gives no version.
    EXPECT_FALSE(versionFromAnswer("\r\n0262\r").has_value());
    // compareVersionTexts compares character by character with ASCII letters lowercased. A shorter
    // text compares as though padded with zero bytes, so "2.05" is greater than "".
    EXPECT_GT(compareVersionTexts("2.62", "2.05"), 0);
    EXPECT_GT(compareVersionTexts("2.05", ""), 0);
    EXPECT_EQ(compareVersionTexts("2.0A", "2.0a"), 0);
    // '1' sorts before '2', so "10.00" is less than "2.10" although its number is larger.
    EXPECT_LT(compareVersionTexts("10.00", "2.10"), 0);  // compared as texts
}

// formatImageVersion puts the second byte before the point and the first after it, each written as
// its hex digits. For example, (0x05, 0x02) gives "2.05" and (0x10, 0x02) gives "2.10".
TEST(WloadImage, VersionBytesAndNames) {
    EXPECT_EQ(formatImageVersion(0x05, 0x02), "2.05");
    EXPECT_EQ(formatImageVersion(0x00, 0x10), "10.00");
    EXPECT_EQ(formatImageVersion(0x10, 0x02), "2.10");
    UpgradeState state = testing::freshState();
    // With the fresh state, ImagePath gives an empty path.
    EXPECT_EQ(ImagePath(state), "");
    struct Case {
        int model;
        MemoryVariant memory;
        std::string path;
    } cases[] = {
        {1, MemoryVariant::FourMegabytes, "C:\\SQBXISDN\\DAT310D.BIN"},
        {2, MemoryVariant::Standard, "C:\\SQBXISDN\\DAT320D.BIN"},
        {2, MemoryVariant::FourMegabytes, "C:\\SQBXISDN\\DAT320M4.BIN"},
        {3, MemoryVariant::FourMegabytes, "C:\\SQBXISDN\\DAT330M4.BIN"},
        {4, MemoryVariant::FourMegabytes, "C:\\SQBXISDN\\DAT9000D.BIN"},
        {5, MemoryVariant::FourMegabytes, "C:\\SQBXISDN\\DAT150M4.BIN"},
    };
    // Models 1 and 4 give their plain D file name even for FourMegabytes, while models 2, 3 and 5
    // give an M4 name.
    for (const Case& c : cases) {
        state.selectedModel = c.model;
        state.memory = c.memory;
        EXPECT_EQ(ImagePath(state), c.path);
    }
}

// Each image has a number of whole blocks plus some extra bytes. 256 blocks with 500 extra bytes
// still passes under Standard because the limit cuts before the extra bytes. 300 blocks with 10
// extra bytes fails under FourMegabytes, and an empty image fails as well.
TEST(WloadImage, OnlyWholeBlocksWithinTheLimitAreSent) {
    struct Case {
        int blocks;
        std::size_t extra;
        MemoryVariant memory;
        bool whole;
    } cases[] = {
        {256, 0, MemoryVariant::Standard, true},
        {256, 500, MemoryVariant::Standard, true},       // cut at the limit
        {3, 100, MemoryVariant::Standard, false},        // a part block at the end
        {300, 10, MemoryVariant::FourMegabytes, false},
        {512, 1, MemoryVariant::FourMegabytes, true},
        {0, 0, MemoryVariant::Standard, false},          // nothing to send
    };
    for (const Case& c : cases) {
        auto path = testing::writeFile("C:\\IMAGE.BIN", testing::makeImage(c.blocks, 5, 2, c.extra));
        auto image = ImageFile::open(path);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->sendsWholeBlocks(blockLimit(c.memory)), c.whole) << c.blocks << "+" << c.extra;
    }
}

// Under Standard, 255 at place 256 gives 99 and 128 at place 129 gives 50. Under FourMegabytes the
// same 255 at 256 gives only 49, and 0 at 257 starts at 50, so the second run fills 50 to 99.
// percentText shows one more than the percent, padded to three places, so 0 gives "(  1%)" and 99
// gives "(100%)".
TEST(WloadProgress, PercentFromSequenceAndPlace) {
    EXPECT_EQ(progressPercent(0, 1, MemoryVariant::Standard), 0);
    EXPECT_EQ(progressPercent(255, 256, MemoryVariant::Standard), 99);
    EXPECT_EQ(progressPercent(128, 129, MemoryVariant::Standard), 50);
    EXPECT_EQ(progressPercent(255, 256, MemoryVariant::FourMegabytes), 49);
    EXPECT_EQ(progressPercent(0, 257, MemoryVariant::FourMegabytes), 50);
    EXPECT_EQ(progressPercent(255, 512, MemoryVariant::FourMegabytes), 99);
    EXPECT_EQ(percentText(0), "(  1%)");
    EXPECT_EQ(percentText(99), "(100%)");
}

// modelFromAnswer searches for a known model text within the first kModelAnswerSize bytes. Texts
// may end with "\r\n", "\r" or nothing once that size is reached, and an unknown text such as
// ERROR gives kNoModel.
TEST(WloadModels, IdentificationAnswers) {
    EXPECT_EQ(modelFromAnswer("\r\nQP9000DLX"), kModelQp9000dlx);
    EXPECT_EQ(modelFromAnswer("\r\nQBX320D\r\n"), kModelQbx320d);
    EXPECT_EQ(modelFromAnswer("\r\nQBX330DX\r"), kModelQbx330dx);
    EXPECT_EQ(modelFromAnswer("\r\nQBX400D\r\n"), kModelQbx400d);
    EXPECT_EQ(modelFromAnswer("\r\nQBX150D\r\n"), kModelQbx150d);
    EXPECT_EQ(modelFromAnswer("\r\nERROR\r\n"), kNoModel);
    // This answer is nine bytes, so it gives kNoModel even though the model text is present.
    EXPECT_EQ(modelFromAnswer("\r\nQBX320D"), kNoModel);  // fewer than 11 bytes
    // modelOfRadio maps a radio id to a model number through the upgrade table, and an id with no
    // row gives nullopt.
    EXPECT_EQ(modelOfRadio(1020), kModelQbx150d);
    EXPECT_FALSE(modelOfRadio(1001).has_value());
}

// Matching ignores ASCII case only: a missing letter or a trailing space fails.
TEST(WloadPassword, IgnoresCaseAndNothingElse) {
    EXPECT_TRUE(passwordMatches("quillfen"));
    EXPECT_TRUE(passwordMatches("QuILLFEN"));
    EXPECT_FALSE(passwordMatches("quillfe"));
    EXPECT_FALSE(passwordMatches("quillfen "));
}

// An empty or wrong password logs exactly its table text as the one line and returns before the
// confirmation and the wait cursor.
TEST(WloadPassword, EmptyAndWrongAreLoggedAndGoNoFurther) {
    for (auto [typed, line] : {std::pair<std::string, std::string>{"", "패스워드를 입력하십시오..."},
                               {"quilfen", "패스워드를 잘못 입력하였습니다..."}}) {
        testing::RecordingUi ui;
        UpgradeState state = testing::freshState();
        RunUpgrade(state, ui, typed);
        EXPECT_EQ(ui.log, std::vector<std::string>{line});
        EXPECT_EQ(ui.confirmations, 0);
        EXPECT_FALSE(ui.waitCursor);
    }
}

// The right password in upper case reaches the confirmation, and declining it returns before
// anything is logged.
TEST(WloadPassword, RefusedConfirmationLogsNothing) {
    testing::RecordingUi ui;
    ui.answerYes = false;
    UpgradeState state = testing::freshState();
    RunUpgrade(state, ui, "QUILLFEN");
    EXPECT_EQ(ui.confirmations, 1);
    EXPECT_TRUE(ui.log.empty());
}

// The first read expects no stored values, so every field keeps its default. The write then sets
// all three, and a second read gets them back.
TEST(WloadSettings, ReadDefaultsAndWriteAllThree) {
    UpgradeSettings missing = readUpgradeSettings();
    EXPECT_EQ(missing.dosShowWin, 0u);
    EXPECT_EQ(missing.password, "");
    EXPECT_EQ(missing.savePassword, 0u);

    ASSERT_TRUE(writeUpgradeSettings({2, "quillfen", 1}));
    UpgradeSettings read = readUpgradeSettings();
    EXPECT_EQ(read.dosShowWin, 2u);
    EXPECT_EQ(read.password, "quillfen");
    EXPECT_EQ(read.savePassword, 1u);

    // A password too long for the 32-byte buffer is not read.
    auto key = platform::RegistryKey::open(platform::Hive::CurrentUser, facts::kFirmwareSettingsKey);
    ASSERT_TRUE(key && key->set(facts::kPasswordValue, platform::RegistryValue::string(std::string(40, 'x'))));
    EXPECT_EQ(readUpgradeSettings().password, "");
}

} // namespace
} // namespace lumitra::wload30d

namespace lumitra::wload30d {
namespace {

// isPlainFileName accepts names up to 255 characters, spaces and dots included. It rejects an
// empty name, "." and "..", either path separator, control characters, NUL, DEL and a
// 256-character name.
TEST(WloadFtpNames, OnlyPlainFileNamesAreUsable) {
    for (std::string name : {std::string("DAT320D.BIN"), std::string("firmware.ver"), std::string("a b.bin"),
                             std::string(255, 'x')})
        EXPECT_TRUE(isPlainFileName(name)) << name;
    for (std::string name : {std::string(), std::string("."), std::string(".."), std::string("../x"),
                             std::string("/x"), std::string("a/b"), std::string("a\\b"), std::string("a\x01"),
                             std::string("a\0b", 3), std::string("a\x7f"), std::string(256, 'x')})
        EXPECT_FALSE(isPlainFileName(name)) << name;
}

// MLSD facts are matched without regard to case, as in Type=File and Size=3081. The name is
// everything after the first space, with its spaces kept. Both cdir and dir entries count as
// directories, and the "." entry is kept, giving four entries.
TEST(WloadFtpNames, ListingsInBothForms) {
    auto mlsd = parseMlsdListing("type=cdir;modify=20260101; .\r\n"
                                 "type=dir;modify=20260101; old\r\n"
                                 "Type=File;Size=3081;modify=20260101; dat320d.bin\r\n"
                                 "type=file;size=12; name with spaces\r\n");
    ASSERT_EQ(mlsd.size(), 4u);
    EXPECT_TRUE(mlsd[0].directory);
    EXPECT_TRUE(mlsd[1].directory);
    EXPECT_EQ(mlsd[2].name, "dat320d.bin");
    EXPECT_FALSE(mlsd[2].directory);
    EXPECT_EQ(mlsd[2].size, 3081u);
    EXPECT_EQ(mlsd[3].name, "name with spaces");

    // LIST parsing drops the total line and the garbage line. It takes the directory flag from the
    // leading 'd', and for a link it keeps only the name before " -> ".
    auto list = parseListListing("total 8\r\n"
                                 "drwxr-xr-x   2 owner group     4096 Jan 01 00:00 old\r\n"
                                 "-rw-r--r--   1 owner group     3081 Jan 01  2026 DAT320D.BIN\r\n"
                                 "lrwxrwxrwx   1 owner group        7 Jan 01 00:00 link.bin -> target\r\n"
                                 "garbage\r\n");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0].directory);
    EXPECT_EQ(list[1].name, "DAT320D.BIN");
    EXPECT_EQ(list[1].size, 3081u);
    EXPECT_EQ(list[2].name, "link.bin");
}

// The variable is unset before the first check, so the built-in default is seen, and unset again
// at the end so later tests do not inherit it.
TEST(WloadFtpNames, TheServerUrlIsTheVariableThenTheRegistryThenTheBuiltIn) {
    ::unsetenv(kServerUrlVariable);
    EXPECT_EQ(serverUrl(), kDefaultServerUrl);
    auto key = platform::RegistryKey::create(platform::Hive::CurrentUser, facts::kFirmwareSettingsKey);
    ASSERT_TRUE(key && key->set(kServerUrlValue, platform::RegistryValue::string("ftp://registry.example:2121")));
    EXPECT_EQ(serverUrl(), "ftp://registry.example:2121");
    ::setenv(kServerUrlVariable, "ftp://127.0.0.1:2121", 1);
    EXPECT_EQ(serverUrl(), "ftp://127.0.0.1:2121");
    ::unsetenv(kServerUrlVariable);
}

// parseServerUrl accepts the ftp scheme in any case, ignores a trailing path and reads an optional
// port. It refuses another scheme, an empty host, a port of 0 or 70000, a non-numeric port and a
// space in the host.
TEST(WloadFtpNames, ServerUrls) {
    auto plain = parseServerUrl("ftp://ftp.lumitra.co.kr");
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->host, "ftp.lumitra.co.kr");
    EXPECT_FALSE(plain->port.has_value());
    auto withPort = parseServerUrl("FTP://127.0.0.1:2121/pub/");
    ASSERT_TRUE(withPort.has_value());
    EXPECT_EQ(withPort->host, "127.0.0.1");
    EXPECT_EQ(withPort->port, 2121);
    for (std::string_view bad : {"http://host", "ftp://", "ftp://:21", "ftp://host:0", "ftp://host:70000",
                                 "ftp://host:2x", "ftp://ho st"})
        EXPECT_FALSE(parseServerUrl(bad).has_value()) << bad;
}

} // namespace
} // namespace lumitra::wload30d
