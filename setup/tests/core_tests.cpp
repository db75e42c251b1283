// The installer's parts without windows: the install directory check, paths
// and progress figures, copying files, the copy loop and the program group.

#include "lumitra/setup/copying.h"
#include "lumitra/setup/installation.h"
#include "lumitra/setup/program_group.h"

#include "lumitra/platform/environment.h"
#include "lumitra/testsupport/temporary_root.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;
using namespace lumitra::setup;
using lumitra::platform::Environment;

namespace {

// Reads the whole file as bytes, so the comparisons below are exact.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is flushed and closed before the next statement, so the file is complete
// when a copy reads it.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(InstallDirectory, IsUpperCasedAndLosesOneTrailingBackslash) {
    struct Case {
        std::string_view typed;
        std::optional<std::string> confirmed;
    };
    // Each entry pairs the text typed with the expected result. std::nullopt means the dialog
    // beeps.
    const Case cases[] = {
        {"C:\\SQBXISDN", "C:\\SQBXISDN"},
        {"d:\\tools\\", "D:\\TOOLS"},
        {"c:\\", "C:"},
        {"C:\\A\\\\", "C:\\A\\"},
        {"c:\\한글\\dir", "C:\\한글\\DIR"},
        {"C:\\A\\..\\B", "C:\\A\\..\\B"},
        // Only beeps:
        {"", std::nullopt},
        {"C", std::nullopt},
        {"C\\TOOLS", std::nullopt},
        {"1:\\TOOLS", std::nullopt},
        {":\\TOOLS", std::nullopt},
        {"\\\\server\\share", std::nullopt},
        // Outside the environment's drives, or above a drive's root.
        {"z:\\tmp", std::nullopt},
        {"C:\\..\\..\\etc", std::nullopt},
        {"C:\\A\\..\\..", std::nullopt},
    };
    // The typed text is printed with a failure, so a broken case can be told from the others.
    for (const Case& c : cases)
        EXPECT_EQ(checkInstallDirectory(c.typed), c.confirmed) << c.typed;
}

TEST(InstallPaths, JoinAddsABackslashOnlyWhenMissing) {
    EXPECT_EQ(joinPath("C:\\SQBXISDN", "README.TXT"), "C:\\SQBXISDN\\README.TXT");
    EXPECT_EQ(joinPath("C:\\", "FPANEL.EXE"), "C:\\FPANEL.EXE");
    EXPECT_EQ(joinPath("C:", "FPANEL.EXE"), "C:\\FPANEL.EXE");
    // With the program at the drive's root, the cut leaves just the drive, with no backslash.
    EXPECT_EQ(directoryOfModule("A:\\SETUP.EXE"), "A:");
    EXPECT_EQ(directoryOfModule("Z:\\work\\build\\diskette\\SETUP.EXE"), "Z:\\work\\build\\diskette");
}

TEST(InstallProgress, PercentagesAndBarWidthsFollowTheCopiedFiles) {
    // Each percentage is count * 100 / 6 truncated, e.g. 5 * 100 / 6 = 83.
    const int percentages[] = {0, 16, 33, 50, 66, 83, 100};
    // Each width is count * 268 / 6 truncated, e.g. 1 * 268 / 6 = 44 and 4 * 268 / 6 = 178.
    const int widths[] = {0, 44, 89, 134, 178, 223, 268};
    for (int count = 0; count <= 6; ++count) {
        EXPECT_EQ(percentageOf(count), percentages[count]);
        EXPECT_EQ(filledWidthOf(count), widths[count]);
    }
    EXPECT_EQ(percentageText(3), "50%");
}

class CopyFile : public ::testing::Test {
protected:
    // Each test gets its own root named after the test, so files left by one test do not reach
    // another.
    fs::path root = lumitra::testsupport::temporaryRoot() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    Environment environment{root};
    fs::path diskette = root / "drive_a";
    fs::path target = root / "drive_c" / "sqbxisdn";

    void SetUp() override {
        environment.ensureCreated();
        fs::create_directories(diskette);
        fs::create_directories(target);
    }
};

TEST_F(CopyFile, CopiesContentsAndPermissionsOverAnExistingFile) {
    writeFile(diskette / "WLOAD30D.EXE", "program");
    fs::permissions(diskette / "WLOAD30D.EXE", fs::perms::owner_all);
    // The old target is longer than the new contents, so a leftover tail would show in the
    // comparison below.
    writeFile(target / "WLOAD30D.EXE", "an older and longer program");
    CopyResult result = copyFile(environment, "A:\\WLOAD30D.EXE", "C:\\SQBXISDN\\WLOAD30D.EXE");
    ASSERT_EQ(result.status, CopyStatus::Copied) << result.reason;
    EXPECT_EQ(readFile(target / "WLOAD30D.EXE"), "program");
    // The source was given the owner's execute bit, and the copy must carry it.
    EXPECT_EQ(fs::status(target / "WLOAD30D.EXE").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_FALSE(fs::exists(target / temporaryNameFor("WLOAD30D.EXE")));
}

TEST_F(CopyFile, TellsAMissingSourceFromOtherFailures) {
    EXPECT_EQ(copyFile(environment, "A:\\NONE.EXE", "C:\\SQBXISDN\\NONE.EXE").status, CopyStatus::SourceMissing);
    // A source whose directory is absent also counts as missing.
    EXPECT_EQ(copyFile(environment, "A:\\NODIR\\NONE.EXE", "C:\\SQBXISDN\\NONE.EXE").status,
              CopyStatus::SourceMissing);

    writeFile(diskette / "README.TXT", "read me");
    // The install directory could not be made.
    CopyResult noDirectory = copyFile(environment, "A:\\README.TXT", "C:\\MISSING\\README.TXT");
    EXPECT_EQ(noDirectory.status, CopyStatus::Failed);
    EXPECT_FALSE(noDirectory.reason.empty());
    // A directory by that name.
    fs::create_directories(target / "README.TXT");
    CopyResult directory = copyFile(environment, "A:\\README.TXT", "C:\\SQBXISDN\\README.TXT");
    EXPECT_EQ(directory.status, CopyStatus::Failed);
    EXPECT_EQ(directory.reason, "같은 이름의 디렉토리가 있습니다.");
    EXPECT_TRUE(fs::is_directory(target / "README.TXT"));
}

TEST_F(CopyFile, LeavesAReadOnlyTargetAsItWas) {
    writeFile(diskette / "ROMPUSH.EXE", "new");
    writeFile(target / "ROMPUSH.EXE", "old");
    // Without the owner's write bit, copyFile refuses before opening anything, so "old" stays.
    fs::permissions(target / "ROMPUSH.EXE", fs::perms::owner_read);
    CopyResult result = copyFile(environment, "A:\\ROMPUSH.EXE", "C:\\SQBXISDN\\ROMPUSH.EXE");
    EXPECT_EQ(result.status, CopyStatus::Failed);
    EXPECT_EQ(result.reason, "대상 파일이 읽기 전용입니다.");
    EXPECT_EQ(readFile(target / "ROMPUSH.EXE"), "old");
}

TEST_F(CopyFile, AnInterruptedCopyLeavesTheEarlierFileUnderItsName) {
    // A source that opens but fails to read, as a diskette with a bad sector.
    fs::create_symlink("/proc/self/mem", diskette / "QBXCHECK.EXE");
    writeFile(target / "QBXCHECK.EXE", "the earlier program");
    CopyResult result = copyFile(environment, "A:\\QBXCHECK.EXE", "C:\\SQBXISDN\\QBXCHECK.EXE");
    EXPECT_EQ(result.status, CopyStatus::Failed);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_EQ(readFile(target / "QBXCHECK.EXE"), "the earlier program");
    EXPECT_FALSE(fs::exists(target / temporaryNameFor("QBXCHECK.EXE")));
}

// Records what the copy loop shows and answers its questions as told.
class ScriptedObserver : public CopyObserver {
public:
    std::vector<std::string> events;
    // By default, drains do nothing and the diskette question answers Cancel.
    std::function<void(int pass)> onDrain = [](int) {};
    std::function<bool()> onDiskette = [] { return false; };
    bool cancelAnswer = false;
    int passes = 0;

    // passes counts the drains, one before each file, starting at 1.
    void drainMessages() override { onDrain(++passes); }
    bool confirmCancel() override {
        events.push_back(cancelAnswer ? "cancel? yes" : "cancel? no");
        return cancelAnswer;
    }
    void showAborted() override { events.push_back("aborted"); }
    void showNames(std::string_view source, std::string_view destination) override {
        events.push_back("names " + std::string(source) + " " + std::string(destination));
    }
    bool askForAnotherDiskette() override {
        events.push_back("diskette?");
        return onDiskette();
    }
    void reportCopyFailure(std::string_view name, std::string_view reason) override {
        events.push_back("failure " + std::string(name) + ": " + std::string(reason));
    }
    void showProgress(int copiedFiles) override { events.push_back(percentageText(copiedFiles)); }

    // Drops the events that start with prefix, so tests can compare only progress and questions.
    std::vector<std::string> without(std::string_view prefix) const {
        std::vector<std::string> kept;
        for (const auto& event : events)
            if (!event.starts_with(prefix))
                kept.push_back(event);
        return kept;
    }
};

class CopyLoop : public CopyFile {
protected:
    CopyState state;
    ScriptedObserver observer;

    void SetUp() override {
        CopyFile::SetUp();
        for (std::string_view name : kFileTable)
            writeFile(diskette / std::string(name), std::string(name) + " from the diskette");
    }
    // The install directory ends in a backslash, and the sources are read from a bare "A:". This
    // checks that joinPath neither doubles nor leaves out the separator.
    bool copyAll() { return copyAllFiles(environment, "A:", "C:\\SQBXISDN\\", state, observer); }
};

TEST_F(CopyLoop, CopiesTheSixFilesInOrderWithTheirPercentages) {
    EXPECT_TRUE(copyAll());
    // Six files each show one percentage, from 16% up to 100%.
    EXPECT_EQ(observer.without("names"), (std::vector<std::string>{"16%", "33%", "50%", "66%", "83%", "100%"}));
    // The first event is the first table file's names, shown before its copy.
    EXPECT_EQ(observer.events.front(), "names DRVPURGE.EXE DRVPURGE.EXE");
    EXPECT_EQ(state.copiedFiles, 6);
    for (std::string_view name : kFileTable)
        EXPECT_EQ(readFile(target / std::string(name)), std::string(name) + " from the diskette");
}

TEST_F(CopyLoop, NoToTheCancelQuestionGoesOnWithoutCopyingAnythingTwice) {
    // The third drain comes after two files are copied. The question therefore falls between 33%
    // and 50%.
    observer.onDrain = [&](int pass) {
        if (pass == 3)
            state.cancelRequested = true;
    };
    EXPECT_TRUE(copyAll());
    EXPECT_EQ(observer.without("names"),
              (std::vector<std::string>{"16%", "33%", "cancel? no", "50%", "66%", "83%", "100%"}));
    // Answering No clears the flag, so no later file asks again.
    EXPECT_FALSE(state.cancelRequested);
}

TEST_F(CopyLoop, YesToTheCancelQuestionStopsBeforeTheNextFile) {
    observer.cancelAnswer = true;
    observer.onDrain = [&](int pass) {
        if (pass == 3)
            state.cancelRequested = true;
    };
    EXPECT_FALSE(copyAll());
    EXPECT_EQ(observer.without("names"), (std::vector<std::string>{"16%", "33%", "cancel? yes", "aborted"}));
    EXPECT_TRUE(state.cancelRequested);
    // The third file, WLOAD30D.EXE, is never started.
    EXPECT_FALSE(fs::exists(target / "WLOAD30D.EXE"));
}

TEST_F(CopyLoop, AMissingFileAsksForAnotherDisketteAndCopiesItOnceThere) {
    fs::remove(diskette / "WLOAD30D.EXE");
    int asked = 0;
    // The first OK retries with the file still absent. The second OK puts the file in place, so
    // the next pass copies it.
    observer.onDiskette = [&] {
        if (++asked == 2)
            writeFile(diskette / "WLOAD30D.EXE", "second diskette");
        return true;
    };
    EXPECT_TRUE(copyAll());
    EXPECT_EQ(observer.without("names"),
              (std::vector<std::string>{"16%", "33%", "diskette?", "diskette?", "50%", "66%", "83%", "100%"}));
    EXPECT_EQ(readFile(target / "WLOAD30D.EXE"), "second diskette");
}

TEST_F(CopyLoop, CancelToTheDisketteQuestionEndsTheInstallation) {
    // LOAD3X0D.EXE is the fourth file. The default diskette answer, Cancel, stops the loop after
    // three copies.
    fs::remove(diskette / "LOAD3X0D.EXE");
    EXPECT_FALSE(copyAll());
    EXPECT_EQ(observer.without("names"), (std::vector<std::string>{"16%", "33%", "50%", "diskette?", "aborted"}));
    EXPECT_TRUE(state.cancelRequested);
    EXPECT_EQ(state.copiedFiles, 3);
}

TEST_F(CopyLoop, AFailedCopyIsReportedOnceAndEndsTheInstallation) {
    // A directory named after the second file makes its copy fail at once. The failure is reported
    // and no diskette is asked for.
    fs::create_directories(target / "QBXCHECK.EXE");
    EXPECT_FALSE(copyAll());
    EXPECT_EQ(observer.without("names"),
              (std::vector<std::string>{"16%", "failure QBXCHECK.EXE: 같은 이름의 디렉토리가 있습니다.", "aborted"}));
    EXPECT_TRUE(state.cancelRequested);
}

TEST(ProgramGroupCommands, AreFormattedInTheirShortAndLongForms) {
    EXPECT_EQ(createGroupCommand("G"), "[CreateGroup(G)]");
    EXPECT_EQ(createGroupCommand("G", "C:\\G.GRP"), "[CreateGroup(G,C:\\G.GRP)]");
    EXPECT_EQ(deleteGroupCommand("G"), "[DeleteGroup(G)]");
    // The high bits of 0x10001 are masked away.
    EXPECT_EQ(showGroupCommand("G", 0x10001), "[ShowGroup(G,1)]");
    EXPECT_EQ(addItemCommand("C:\\A.EXE", "A"), "[AddItem(C:\\A.EXE,A)]");
    EXPECT_EQ(addItemCommand("C:\\A.EXE", "A", "C:\\A.ICO", 0x10002), "[AddItem(C:\\A.EXE,A,C:\\A.ICO,2)]");
    EXPECT_EQ(deleteItemCommand("A.EXE"), "[DeleteItem(A.EXE)]");
    EXPECT_EQ(replaceItemCommand("A"), "[ReplaceItem(A)]");
    EXPECT_EQ(reloadGroupCommand("G"), "[ReloadGroup(G)]");
    EXPECT_EQ(exitProgmanCommand(true), "[ExitProgman(1)]");
    EXPECT_EQ(exitProgmanCommand(false), "[ExitProgman(0)]");
}

// send records every command and returns the same answer for all of them. This simulates Program
// Manager being present or absent.
struct Registration {
    std::vector<std::string> sent;
    std::vector<std::string> statuses;
    bool reported = false;

    Registration(bool programManagerThere, std::string_view systemDirectory) {
        auto send = [&](const std::string& command) {
            sent.push_back(command);
            return programManagerThere;
        };
        reported = registerProgramGroup(send, systemDirectory, "C:\\SQBXISDN",
                                        [&](std::string_view status) { statuses.emplace_back(status); });
    }
};

// Each item's DeleteItem is followed by its AddItem. Only the first item's path uses the system
// directory.
TEST(ProgramGroup, RegistersFiveItemsBetweenGroupAndExitCommands) {
    Registration registration(true, "C:\\WINDOWS\\SYSTEM");
    EXPECT_TRUE(registration.reported);
    EXPECT_EQ(registration.sent, (std::vector<std::string>{
                                     "[DeleteGroup(Lumitra ISDN 보조프로그램)]",
                                     "[CreateGroup(Lumitra ISDN 보조프로그램)]",
                                     "[ShowGroup(Lumitra ISDN 보조프로그램,1)]",
                                     "[DeleteItem(FPANEL.EXE)]",
                                     "[AddItem(C:\\WINDOWS\\SYSTEM\\FPANEL.EXE,Lumitra 관리자)]",
                                     "[DeleteItem(DRVPURGE.EXE)]",
                                     "[AddItem(C:\\SQBXISDN\\DRVPURGE.EXE,Lumitra Driver 제거)]",
                                     "[DeleteItem(QBXCHECK.EXE)]",
                                     "[AddItem(C:\\SQBXISDN\\QBXCHECK.EXE,Lumitra 설치확인)]",
                                     "[DeleteItem(WLOAD30D.EXE)]",
                                     "[AddItem(C:\\SQBXISDN\\WLOAD30D.EXE,Lumitra Firmware Upgrade)]",
                                     "[DeleteItem(README.TXT)]",
                                     "[AddItem(C:\\SQBXISDN\\README.TXT,Lumitra ReadMe)]",
                                     "[ExitProgman(1)]",
                                 }));
    EXPECT_EQ(registration.statuses, (std::vector<std::string>{"아이콘 등록 중....", "환경 설정 완료 ....."}));
}

// Without an answer to CreateGroup, only the delete, the create and the exit are sent.
TEST(ProgramGroup, WithoutProgramManagerSendsThreeCommandsAndStillReportsSuccess) {
    Registration registration(false, "C:\\WINDOWS\\SYSTEM");
    EXPECT_TRUE(registration.reported);
    EXPECT_EQ(registration.sent, (std::vector<std::string>{"[DeleteGroup(Lumitra ISDN 보조프로그램)]",
                                                           "[CreateGroup(Lumitra ISDN 보조프로그램)]",
                                                           "[ExitProgman(1)]"}));
    EXPECT_EQ(registration.statuses.size(), 2u);
}

TEST(ProgramGroup, ARootSystemDirectoryGetsNoSecondBackslash) {
    Registration registration(true, "C:\\");
    // Entry 4 is the first AddItem, whose path is built from the system directory "C:\". joinPath
    // adds no second backslash.
    EXPECT_EQ(registration.sent.at(4), "[AddItem(C:\\FPANEL.EXE,Lumitra 관리자)]");
}

// The test environment runs no Program Manager, so the connect fails and nothing is sent.
TEST(ProgramGroup, TheDdeSendFailsAtOnceWithoutProgramManager) {
    EXPECT_FALSE(sendToProgramManager("[ExitProgman(1)]"));
}

} // namespace
