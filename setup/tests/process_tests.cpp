// The built installer, started from a diskette folder in a fresh environment
// and answered through its published windows like a person, with the
// Program Manager stand-in running or not.

#include "lumitra/facts/windows.h"
#include "lumitra/platform/dde.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/process.h"
#include "lumitra/platform/windows.h"
#include "lumitra/setup/installation.h"

#include "lumitra/testsupport/child_process.h"
#include "lumitra/testsupport/temporary_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace lumitra;
using namespace lumitra::testsupport;

namespace {

// The titles come from the shared facts; the message strings below must match the box texts
// exactly, because answer() compares them in full.
const std::string kSetupTitle(facts::kSetupTitle);
const std::string kBoxTitle(facts::kSetupMessageTitle);
const std::string kCompleted = "프로그램 설치가 완료되었습니다.";
const std::string kAborted = "프로그램 설치가 중단되었습니다.";
const std::string kNoFile = "파일이 없습니다. 다른 디스켓을 넣어 주십시오...";
const std::string kConfirmStop = "설치를 중단하시겠습니까?";
const std::string kGroup = "Lumitra ISDN 보조프로그램";

// Binary mode keeps the bytes exactly as stored, so installed and diskette copies compare exactly.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The search resumes after each match, so matches never overlap: "aa" counts once in "aaa".
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Each test gets a fresh root holding a diskette folder with SETUP.EXE and every file of the
// table; progman and setup are child processes started on demand, and a test that never calls
// startProgramManager runs the installer with no DDE server.
class Installer : public ::testing::Test {
protected:
    // Member initialisers run in declaration order, so diskette, installed and mark are all built
    // from this test's root.
    fs::path root = temporaryRoot();
    fs::path diskette = root / "drive_a";
    fs::path installed = root / "drive_c" / "SQBXISDN";
    fs::path mark = root / "upgrade-started";
    std::unique_ptr<ChildProcess> progman;
    std::unique_ptr<ChildProcess> setup;

    void SetUp() override {
        platform::Environment::current().ensureCreated();
        fs::create_directories(diskette);
        // The built installer is taken from LUMITRA_BIN_DIR and given the name it would have on a
        // diskette.
        fs::copy_file(fs::path(std::getenv("LUMITRA_BIN_DIR")) / "setup", diskette / "SETUP.EXE");
        // Each file's contents name the file itself, so a copy that lands under the wrong name
        // fails the comparisons.
        for (std::string_view name : setup::kFileTable)
            writeFile(diskette / std::string(name), std::string(name) + " from the diskette\n");
        // The upgrade program leaves a mark when its group item starts it.
        writeFile(diskette / "WLOAD30D.EXE", "#!/bin/sh\ntouch '" + mark.string() + "'\n");
        // owner_all gives the owner read, write and execute, so the script can run.
        fs::permissions(diskette / "WLOAD30D.EXE", fs::perms::owner_all);
    }

    void startProgramManager() {
        progman = std::make_unique<ChildProcess>("progman", std::vector<std::string>{"serve"});
        // The server counts as ready only once a DDE connection to service and topic PROGMAN
        // succeeds, so the setup started next can find it.
        ASSERT_TRUE(waitUntil([] { return platform::DdeInstance().connect("PROGMAN", "PROGMAN") != nullptr; }));
    }

    void startSetup() {
        // LUMITRA_DEBUG=1 makes the "setup:" trace lines appear on standard error, which later
        // tests count.
        setup = std::make_unique<ChildProcess>((diskette / "SETUP.EXE").string(), std::vector<std::string>{},
                                               std::vector<std::string>{"LUMITRA_DEBUG=1"});
        ASSERT_TRUE(setup->started());
    }

    // The window of the installer's title that has this control.
    std::optional<platform::WindowRef> windowWithControl(int id) {
        // Several windows share the title, so the one wanted is picked out by a control id;
        // windows whose controls cannot be listed are skipped.
        for (const auto& window : platform::listWindows()) {
            if (window.title != kSetupTitle)
                continue;
            auto controls = platform::listControls(window);
            if (controls)
                for (const auto& control : *controls)
                    if (control.id == id)
                        return window;
        }
        return std::nullopt;
    }

    platform::WindowRef awaitWindowWithControl(int id) {
        std::optional<platform::WindowRef> window;
        EXPECT_TRUE(waitUntil([&] { return (window = windowWithControl(id)).has_value(); })) << id;
        // On timeout the failure is recorded and an empty WindowRef is returned, so the test goes
        // on instead of throwing.
        return window.value_or(platform::WindowRef{});
    }

    // Waits for the message box with this text and presses a button.
    void answer(const std::string& text, int button) {
        std::optional<platform::WindowRef> box;
        bool shown = waitUntil([&] {
            box = platform::findWindow(kBoxTitle);
            // The box must exist and also show exactly this text, because every message box shares
            // one title.
            return box && platform::controlText(*box, {0, platform::kIdMessageText}) == text;
        });
        ASSERT_TRUE(shown) << "no box " << text;
        EXPECT_EQ(platform::sendCommand(*box, button), platform::WindowError::None);
        // Gone before the next box is looked for, which may have the same text.
        EXPECT_TRUE(waitUntil([&] {
            // A box counts as gone once no listed window has its pid and serial; matching by title
            // would not work, since the next box shares it.
            for (const auto& window : platform::listWindows())
                if (window.pid == box->pid && window.serial == box->serial)
                    return false;
            return true;
        }));
    }

    std::string progressText(int id) {
        auto progress = platform::findWindow(kSetupTitle);
        // Reads the control from the first window with the installer's title, and gives "" when
        // there is no such window or the control has no text.
        return progress ? platform::controlText(*progress, {0, id}).value_or("") : "";
    }

    // Posted, as the buttons may open a message box that waits for us.
    void pressInDirectoryDialog(int button) {
        // Control 1004 marks the directory dialog among the windows that share the installer's
        // title.
        EXPECT_EQ(platform::postCommand(awaitWindowWithControl(1004), button), platform::WindowError::None);
    }
    // Command 1 accepts the directory; the cancelling test sends 2 instead.
    void confirmDirectory() { pressInDirectoryDialog(1); }

    void expectEnded() {
        // Exit status 0 is expected on every path, whether the installation finished or was
        // stopped.
        EXPECT_EQ(setup->waitForExit(), 0);
    }

    // The server's log has one line per DDE command: done or failed, the command, and a reason on
    // failure.
    std::string log() { return readFile(root / "progman" / "progman.log"); }
};

TEST_F(Installer, CopiesTheFilesAndRegistersTheGroupInOrder) {
    startProgramManager();
    startSetup();
    // The directory dialog is found by the shared title, the logo behind it
    // by its place.
    auto directory = awaitWindowWithControl(1004);
    // findWindow by title returns the directory dialog rather than the logo, even though both
    // share the title.
    EXPECT_EQ(platform::findWindow(kSetupTitle)->serial, directory.serial);
    // "#2" addresses the second window of the title, the logo, which must be visible and have no
    // controls; "@1004" reaches the directory dialog by its control id.
    RunResult logo = runToEnd("lumienv", {"controls", kSetupTitle + "#2"});
    EXPECT_EQ(logo.status, 0);
    EXPECT_EQ(occurrences(logo.out, "\n"), 1u) << logo.out;  // the header only: no controls
    EXPECT_NE(runToEnd("lumienv", {"state", kSetupTitle + "#2"}).out.find("visible=1"), std::string::npos);
    EXPECT_NE(runToEnd("lumienv", {"controls", kSetupTitle + "@1004"}).out.find("설치시작"), std::string::npos);

    confirmDirectory();
    answer(kCompleted, platform::kIdOk);
    expectEnded();

    // The log fixes the order: deleting the group (which fails on a fresh server), creating and
    // showing it, then for each of five items a delete that fails before its add, and ExitProgman
    // last; FPANEL.EXE is added from the system folder, the rest from the install directory.
    const std::string expectedLog =
        "failed\t[DeleteGroup(" + kGroup + ")]\tno group " + kGroup + "\n"
        "done\t[CreateGroup(" + kGroup + ")]\n"
        "done\t[ShowGroup(" + kGroup + ",1)]\n"
        "failed\t[DeleteItem(FPANEL.EXE)]\tno item FPANEL.EXE in " + kGroup + "\n"
        "done\t[AddItem(C:\\WINDOWS\\SYSTEM\\FPANEL.EXE,Lumitra 관리자)]\n"
        "failed\t[DeleteItem(DRVPURGE.EXE)]\tno item DRVPURGE.EXE in " + kGroup + "\n"
        "done\t[AddItem(C:\\SQBXISDN\\DRVPURGE.EXE,Lumitra Driver 제거)]\n"
        "failed\t[DeleteItem(QBXCHECK.EXE)]\tno item QBXCHECK.EXE in " + kGroup + "\n"
        "done\t[AddItem(C:\\SQBXISDN\\QBXCHECK.EXE,Lumitra 설치확인)]\n"
        "failed\t[DeleteItem(WLOAD30D.EXE)]\tno item WLOAD30D.EXE in " + kGroup + "\n"
        "done\t[AddItem(C:\\SQBXISDN\\WLOAD30D.EXE,Lumitra Firmware Upgrade)]\n"
        "failed\t[DeleteItem(README.TXT)]\tno item README.TXT in " + kGroup + "\n"
        "done\t[AddItem(C:\\SQBXISDN\\README.TXT,Lumitra ReadMe)]\n"
        "done\t[ExitProgman(1)]\n";
    EXPECT_EQ(log(), expectedLog);
    for (std::string_view name : setup::kFileTable)
        EXPECT_EQ(readFile(installed / std::string(name)), readFile(diskette / std::string(name))) << name;
    // Exactly six entries must exist, so nothing besides the copied files was written there.
    EXPECT_EQ(std::distance(fs::directory_iterator(installed), fs::directory_iterator()), 6);

    // The installed upgrade program starts from its group item.
    EXPECT_EQ(runToEnd("progman", {"start", kGroup, "Lumitra Firmware Upgrade"}).status, 0);
    EXPECT_TRUE(waitUntil([&] { return fs::exists(mark); }));
    // And by the path the front panel's tool button starts it from.
    fs::remove(mark);
    EXPECT_TRUE(platform::startProgram("c:\\sqbxisdn\\wload30d.EXE"));
    EXPECT_TRUE(waitUntil([&] { return fs::exists(mark); }));
}

TEST_F(Installer, ShowsTheFullBarAndTheLastStatusWhenComplete) {
    startProgramManager();
    startSetup();
    confirmDirectory();
    std::optional<platform::WindowRef> box;
    // The completion box waits for an answer, so the full bar, the last status and the last file
    // name can be read while it is up.
    ASSERT_TRUE(waitUntil([&] { return (box = platform::findWindow(kBoxTitle)).has_value(); }));
    EXPECT_EQ(platform::controlText(*box, {0, platform::kIdMessageText}), kCompleted);
    EXPECT_EQ(progressText(1000), "100%");
    EXPECT_EQ(progressText(1005), "환경 설정 완료 .....");
    EXPECT_EQ(progressText(1002), "README.TXT");
    answer(kCompleted, platform::kIdOk);
    expectEnded();
}

TEST_F(Installer, WithoutProgramManagerTriesThreeCommandsAndStillCompletes) {
    startSetup();
    confirmDirectory();
    answer(kCompleted, platform::kIdOk);
    expectEnded();
    std::string trace = setup->standardError();
    // With no server the trace shows exactly three unsent commands (DeleteGroup, CreateGroup and
    // ExitProgman) and none sent, yet the installation completes.
    EXPECT_EQ(occurrences(trace, "setup: not sent "), 3u) << trace;
    EXPECT_EQ(occurrences(trace, "setup: sent "), 0u) << trace;
    EXPECT_NE(trace.find("setup: not sent [DeleteGroup("), std::string::npos);
    EXPECT_NE(trace.find("setup: not sent [CreateGroup(" + kGroup + ")]"), std::string::npos);
    EXPECT_NE(trace.find("setup: not sent [ExitProgman(1)]"), std::string::npos);
}

TEST_F(Installer, AMissingFileWaitsForTheNextDisketteAndNoToStoppingCopiesNothingTwice) {
    startProgramManager();
    // Removing WLOAD30D.EXE stops the copy at that file with the no-file box, which comes back
    // after each OK until the file appears.
    fs::remove(diskette / "WLOAD30D.EXE");
    startSetup();
    confirmDirectory();
    answer(kNoFile, platform::kIdOk);  // still missing: asked again
    std::optional<platform::WindowRef> box;
    ASSERT_TRUE(waitUntil([&] {
        box = platform::findWindow(kBoxTitle);
        return box && platform::controlText(*box, {0, platform::kIdMessageText}) == kNoFile;
    }));
    // 33% is two of six files done, the count-2 step of the bar test.
    EXPECT_EQ(progressText(1000), "33%");
    EXPECT_EQ(progressText(1002), "WLOAD30D.EXE");
    // 중단 is pressed while the question is up; then the next diskette.
    EXPECT_EQ(platform::sendCommand(*platform::findWindow(kSetupTitle), 2), platform::WindowError::None);
    writeFile(diskette / "WLOAD30D.EXE", "the second diskette's\n");
    answer(kNoFile, platform::kIdOk);
    // No to stopping resumes the copy, and the trace check below proves that every file was copied
    // exactly once across the pause.
    answer(kConfirmStop, platform::kIdNo);
    answer(kCompleted, platform::kIdOk);
    expectEnded();

    std::string trace = setup->standardError();
    for (std::string_view name : setup::kFileTable)
        EXPECT_EQ(occurrences(trace, "setup: copied " + std::string(name) + "\n"), 1u) << name << trace;
    EXPECT_EQ(readFile(installed / "WLOAD30D.EXE"), "the second diskette's\n");
    EXPECT_NE(log().find("done\t[ExitProgman(1)]"), std::string::npos);
}

TEST_F(Installer, CancelToTheDisketteQuestionEndsWithoutAGroup) {
    startProgramManager();
    fs::remove(diskette / "README.TXT");
    startSetup();
    confirmDirectory();
    // Cancel on the disk question aborts before any DDE command, so the log stays empty while
    // files copied earlier remain.
    answer(kNoFile, platform::kIdCancel);
    answer(kAborted, platform::kIdOk);
    expectEnded();
    EXPECT_EQ(log(), "");
    EXPECT_TRUE(fs::exists(installed / "ROMPUSH.EXE"));
    EXPECT_FALSE(fs::exists(installed / "README.TXT"));
}

TEST_F(Installer, YesToStoppingEndsBeforeTheNextFile) {
    fs::remove(diskette / "QBXCHECK.EXE");
    startSetup();
    confirmDirectory();
    answer(kNoFile, platform::kIdOk);
    ASSERT_TRUE(waitUntil([&] {
        auto box = platform::findWindow(kBoxTitle);
        return box && platform::controlText(*box, {0, platform::kIdMessageText}) == kNoFile;
    }));
    EXPECT_EQ(platform::sendCommand(*platform::findWindow(kSetupTitle), 2), platform::WindowError::None);
    writeFile(diskette / "QBXCHECK.EXE", "found\n");
    answer(kNoFile, platform::kIdOk);
    // Yes to stopping ends the run after QBXCHECK.EXE comes from the replaced diskette and before
    // WLOAD30D.EXE; the absence of any "not sent" line shows that no DDE command was attempted.
    answer(kConfirmStop, platform::kIdYes);
    answer(kAborted, platform::kIdOk);
    expectEnded();
    EXPECT_TRUE(fs::exists(installed / "QBXCHECK.EXE"));
    EXPECT_FALSE(fs::exists(installed / "WLOAD30D.EXE"));
    EXPECT_EQ(setup->standardError().find("setup: not sent"), std::string::npos);
}

TEST_F(Installer, ARerunAsksAboutTheDirectoryAndOverwritesAllSixFiles) {
    startProgramManager();
    fs::create_directories(installed);
    for (std::string_view name : setup::kFileTable)
        writeFile(installed / std::string(name), "from the last installation, and longer than the new one\n");
    startSetup();
    const std::string inUse = "C:\\SQBXISDN는 이미 사용중입니다.  계속할까요?";
    confirmDirectory();
    // Cancel on the in-use question leaves the directory dialog open, so it is confirmed a second
    // time.
    answer(inUse, platform::kIdCancel);  // the dialog stays
    confirmDirectory();
    answer(inUse, platform::kIdOk);
    answer(kCompleted, platform::kIdOk);
    expectEnded();
    for (std::string_view name : setup::kFileTable)
        EXPECT_EQ(readFile(installed / std::string(name)), readFile(diskette / std::string(name))) << name;
    // The earlier group was deleted first, so its items are not doubled.
    EXPECT_EQ(occurrences(runToEnd("progman", {"list"}).out, "Lumitra ReadMe"), 1u);
}

TEST_F(Installer, CancellingTheDirectoryDialogCopiesNothing) {
    startSetup();
    pressInDirectoryDialog(2);
    answer(kAborted, platform::kIdOk);
    expectEnded();
    // Cancelling the directory dialog reports the abort, and the install directory is never
    // created.
    EXPECT_FALSE(fs::exists(installed));
}

TEST_F(Installer, ACopyThatFailsIsReportedWithItsReasonAndEndsTheInstallation) {
    startProgramManager();
    // A directory named QBXCHECK.EXE makes that copy fail; it also makes the install directory
    // exist already, which raises the in-use question first.
    fs::create_directories(installed / "QBXCHECK.EXE");
    startSetup();
    confirmDirectory();
    answer("C:\\SQBXISDN는 이미 사용중입니다.  계속할까요?", platform::kIdOk);
    answer("QBXCHECK.EXE 파일을 복사할 수 없습니다.\n같은 이름의 디렉토리가 있습니다.", platform::kIdOk);
    answer(kAborted, platform::kIdOk);
    expectEnded();
    EXPECT_EQ(log(), "");
    // Files before the failed one stay, files after it are not copied, and no group is registered.
    EXPECT_TRUE(fs::exists(installed / "DRVPURGE.EXE"));
    EXPECT_FALSE(fs::exists(installed / "WLOAD30D.EXE"));
}

} // namespace
