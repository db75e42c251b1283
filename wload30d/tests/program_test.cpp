// The built program in a fresh environment, against the terminal simulator
// on a pseudo-terminal, driven through its published window and message
// boxes as a person would drive it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lumitra/facts/registry.h"
#include "lumitra/facts/windows.h"
#include "lumitra/platform/registry.h"
#include "lumitra/platform/windows.h"
#include "lumitra/testsupport/child_process.h"
#include "lumitra/testsupport/temporary_root.h"
#include "lumitra/wload30d/string_table.h"
#include "ftp_test_support.h"
#include "lumitra/wload30d/ftp_update.h"
#include "upgrade_test_support.h"

namespace lumitra::wload30d {
namespace {

using namespace std::chrono_literals;
using platform::ControlAddress;
using platform::WindowRef;
using testsupport::ChildProcess;
using testsupport::waitUntil;

// kTitle finds the main dialog. kBoxCaption is the caption the confirmation and no-terminal boxes
// carry in these tests; the connect-fail box has a caption of its own.
const std::string kTitle(kProgramTitle);
const std::string kBoxCaption = "wload30d";

// Expected lines come from the program's own string table, so the tests follow its text.
std::string line(int id) { return std::string(loadString(id)); }

// Polls findWindow, keeping the last lookup. The result is nullopt if the window never appears
// before waitUntil gives up.
std::optional<WindowRef> awaitWindow(std::string_view title) {
    std::optional<WindowRef> window;
    waitUntil([&] { return (window = platform::findWindow(title)).has_value(); });
    return window;
}

// True once no window of that title is found; false if one is still there when waitUntil gives up.
bool awaitNoWindow(std::string_view title) {
    return waitUntil([&] { return !platform::findWindow(title).has_value(); });
}

// The log list's lines, read one by one through the published window.
std::vector<std::string> readLog(const WindowRef& window) {
    // Each row of list 1001 is selected by writing its index, then the selection's text is read.
    // The first index the control refuses ends the loop, so an empty list yields an empty vector.
    std::vector<std::string> lines;
    for (int row = 0;; ++row) {
        if (platform::setControl(window, ControlAddress{0, 1001}, std::to_string(row)) != platform::WindowError::None)
            break;
        // value_or("") keeps the row count right when one row's text cannot be read.
        lines.push_back(platform::controlText(window, ControlAddress{0, 1001}).value_or(""));
    }
    return lines;
}

bool endsWith(const std::vector<std::string>& log, const std::vector<std::string>& tail) {
    // The size check comes first so that log.end() minus tail.size() never points before the
    // start. A 3-line log never ends with a 5-line tail, and an empty tail always matches.
    return log.size() >= tail.size() && std::equal(tail.begin(), tail.end(), log.end() - static_cast<long>(tail.size()));
}

// The three lines every successful download is expected to end its log with.
const std::vector<std::string> kFinished{line(text::kFinishing), line(text::kFinished), line(text::kPowerCycle)};

class WloadProgram : public ::testing::Test {
protected:
    void SetUp() override { root_ = testsupport::temporaryRoot(); }

    // Only on failure, prints the log list and the program's standard error. The log can be read
    // only once openDialog has set window_.
    void TearDown() override {
        if (!HasFailure())
            return;
        if (window_)
            for (const auto& text : readLog(*window_))
                std::printf("log: %s\n", text.c_str());
        if (program_)
            std::printf("stderr: %s\n", program_->standardError().c_str());
    }

    // Registers the model in the registry before the simulator starts on COM2, so the program's
    // detection finds the terminal's port.
    void startTerminal(std::string_view code, std::vector<std::string> arguments) {
        testing::installTerminal(code);
        terminal_ = testing::startTerminal(std::move(arguments));
        ASSERT_NE(terminal_.simulator, nullptr);
    }

    // The version bytes 0x05 and 0x02 make the dialog report a new ROM version of "2.05", as the
    // standard test expects. The returned bytes are compared later with the simulator's flash
    // file.
    std::vector<uint8_t> placeImage(std::string_view name, int blocks) {
        auto image = testing::makeImage(blocks, 0x05, 0x02);
        testing::writeFile(std::string(testing::kProgramDirectory) + "\\" + std::string(name), image);
        return image;
    }

    // The program as installed: a copy in C:\SQBXISDN, so its images lie
    // beside it.
    void startProgram(std::vector<std::string> arguments = {}) {
        // The existence check lets a test start the program again on the same copy, as the
        // savepass and second-start tests do. A hard link is tried first, and the file is copied
        // only when linking reports an error.
        std::filesystem::path installed = root_ / "drive_c" / "SQBXISDN" / "WLOAD30D.EXE";
        if (!std::filesystem::exists(installed)) {
            std::filesystem::create_directories(installed.parent_path());
            std::filesystem::path built = std::filesystem::path(std::getenv("LUMITRA_BIN_DIR")) / "wload30d";
            std::error_code error;
            std::filesystem::create_hard_link(built, installed, error);
            if (error)
                std::filesystem::copy_file(built, installed);
        }
        // The child inherits the test's environment, including a server URL set just before the
        // start.
        program_ = std::make_unique<ChildProcess>(installed.string(), arguments);
        ASSERT_TRUE(program_->started());
    }

    // Starts the program and waits until detection has logged `lines` lines.
    void openDialog(std::size_t lines) {
        // Waiting for a count of lines tells the test that detection has finished. The standard
        // test's three lines are a heading, the installed ROM version and the new ROM version.
        // With the probe skipped the installed version is missing, leaving two.
        startProgram();
        window_ = awaitWindow(kTitle);
        ASSERT_TRUE(window_.has_value()) << program_->standardError();
        ASSERT_TRUE(waitUntil([&] { return readLog(*window_).size() >= lines; }));
    }

    void typePassword(std::string_view password) {
        // Control 1004 is the password field; its text is written directly.
        ASSERT_EQ(platform::setControl(*window_, ControlAddress{0, 1004}, password), platform::WindowError::None);
    }

    // 실행, answering the confirmation with Yes.
    void runConfirmed() {
        // The command is posted rather than sent, so the test is free to find the confirmation box
        // it opens, check its text and answer Yes.
        ASSERT_EQ(platform::postCommand(*window_, 1002), platform::WindowError::None);
        auto box = awaitWindow(kBoxCaption);
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(platform::controlText(*box, ControlAddress{0, platform::kIdMessageText}), line(text::kConfirmUpgrade));
        ASSERT_EQ(platform::sendCommand(*box, platform::kIdYes), platform::WindowError::None);
    }

    bool awaitLogEnding(const std::vector<std::string>& tail) {
        // The 60-second limit covers a whole download; each poll rereads the full log.
        return waitUntil([&] { return endsWith(readLog(*window_), tail); }, 60s);
    }

    // Returns one control's state (visibility, enabled, checked, value) by id, or nullopt when
    // listing fails or the id is absent.
    std::optional<platform::ControlInfo> control(int id) {
        auto controls = platform::listControls(*window_);
        if (!controls)
            return std::nullopt;
        for (const auto& info : *controls)
            if (info.id == id)
                return info;
        return std::nullopt;
    }

    // When the simulator gives no answer, "(unreachable)" is returned, so a comparison fails with
    // a readable value instead of throwing.
    std::string get(std::string_view key) { return terminal_.simulator->get(key).value_or("(unreachable)"); }

    std::filesystem::path root_;
    testing::TerminalOnLine terminal_;
    std::unique_ptr<ChildProcess> program_;
    std::optional<WindowRef> window_;
};

TEST_F(WloadProgram, StandardUpgradeThroughTheDialog) {
    // The terminal reports 2.05 and the image's version bytes also read 2.05, so the log shows
    // equal installed and new versions, and the upgrade still runs.
    startTerminal("320", {"--model", "QBX320D", "--firmware", "2.05"});
    auto image = placeImage("DAT320D.BIN", 256);
    openDialog(3);
    EXPECT_EQ(readLog(*window_), (std::vector<std::string>{line(138), line(text::kInstalledRomVersion) + "2.05",
                                                           line(text::kNewRomVersion) + "2.05"}));
    EXPECT_EQ(control(1018)->checked, true);
    // The percent text 1009 stays hidden until a download shows it, ending at "(100%)".
    EXPECT_FALSE(control(1009)->visible);
    typePassword("QuillFen");
    runConfirmed();
    ASSERT_TRUE(awaitLogEnding(kFinished));
    EXPECT_EQ(testing::readFile(terminal_.flash), image);
    EXPECT_EQ(platform::controlText(*window_, ControlAddress{0, 1009}), "(100%)");
    EXPECT_TRUE(control(1009)->visible);
    // After a terminal download the progress bar 1013 ends at 99; the FTP test expects 100 for its
    // download.
    EXPECT_EQ(control(1013)->value, 99);
    auto log = readLog(*window_);
    // The port line names COM2, where startTerminal put the simulator.
    EXPECT_NE(std::find(log.begin(), log.end(), "COM2" + line(text::kPortFound)), log.end());
}

TEST_F(WloadProgram, FourMegabyteUpgradeThroughTheDialog) {
    // The 4M memory option goes with the 512-block DAT330M4.BIN image; the lower-case password is
    // accepted here, as the mixed-case one is above.
    startTerminal("330", {"--model", "QBX330DX", "--memory", "4M"});
    auto image = placeImage("DAT330M4.BIN", 512);
    openDialog(3);
    typePassword("quillfen");
    runConfirmed();
    ASSERT_TRUE(awaitLogEnding(kFinished));
    EXPECT_EQ(testing::readFile(terminal_.flash), image);
}

TEST_F(WloadProgram, SixRefusalsSwapTheButtonsAndRerunSendsTheStartByteFirst) {
    startTerminal("320", {"--loader-idle", "300"});
    auto image = placeImage("DAT320D.BIN", 5);
    openDialog(3);
    ASSERT_TRUE(terminal_.simulator->fault("refuse-block 2 6"));
    typePassword("quillfen");
    runConfirmed();
    // After the refusals the log ends with these string lines, 실행 (1002) is disabled and 재실행
    // (1003) enabled.
    ASSERT_TRUE(awaitLogEnding({line(122), line(123), line(124), line(126), line(127)}));
    EXPECT_FALSE(control(1002)->enabled);
    EXPECT_TRUE(control(1003)->enabled);

    // Rerun is pressed only once the simulator is in loader-start mode. received is sampled just
    // before it, so the difference counts the rerun's bytes alone.
    ASSERT_TRUE(terminal_.simulator->awaitValue("mode", "loader-start"));
    const long before = std::stol(get("received"));
    ASSERT_EQ(platform::postCommand(*window_, 1003), platform::WindowError::None);
    ASSERT_TRUE(awaitLogEnding(kFinished));
    EXPECT_EQ(testing::readFile(terminal_.flash), image);
    // 1 + 5 × 1027 = 5136 bytes: one start byte, then all five 1027-byte blocks, so the rerun
    // sends the image again from its first block.
    EXPECT_EQ(std::stol(get("received")) - before, 1 + 5 * 1027);
    EXPECT_FALSE(control(1002)->enabled) << "실행 stays disabled for the run";
}

TEST_F(WloadProgram, SilenceAfterABlockStillEndsWithTheClosingLines) {
    startTerminal("320", {});
    placeImage("DAT320D.BIN", 4);
    openDialog(3);
    // The terminal stops answering after a block, yet the log must still end with the closing
    // lines.
    ASSERT_TRUE(terminal_.simulator->fault("silent-after-block 1"));
    typePassword("quillfen");
    runConfirmed();
    ASSERT_TRUE(awaitLogEnding(kFinished));
}

TEST_F(WloadProgram, StrayBytesInTheCheckAnswerShowTheConnectFailBox) {
    // An old firmware is not asked its model, so the check is the first
    // exchange after the memory query.
    startTerminal("320", {"--firmware", "2.00"});
    placeImage("DAT320D.BIN", 2);
    openDialog(3);
    ASSERT_TRUE(terminal_.simulator->fault("garbage 9"));
    typePassword("quillfen");
    runConfirmed();
    // This box has its own caption rather than kBoxCaption.
    auto box = awaitWindow("Firmware DownLoad");
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(platform::controlText(*box, ControlAddress{0, platform::kIdMessageText}),
              "COM Port Connect fail, Retry 9.20");
    ASSERT_EQ(platform::sendCommand(*box, platform::kIdOk), platform::WindowError::None);
    // After OK the terminal is still in command mode, so no loader was started.
    EXPECT_EQ(get("mode"), "command");
}

TEST_F(WloadProgram, AWrongModelLogsItAndSendsNoBlock) {
    // The registry and the image are for the 320 while the terminal reports a 330 model; the run
    // stops with the wrong-model line and no block is flashed.
    startTerminal("320", {"--model", "QBX330DX"});
    placeImage("DAT320D.BIN", 2);
    openDialog(3);
    typePassword("quillfen");
    runConfirmed();
    ASSERT_TRUE(awaitLogEnding({line(text::kWrongModel)}));
    EXPECT_EQ(get("mode"), "command");
    EXPECT_EQ(get("blocks"), "0");
}

TEST_F(WloadProgram, EmptyAndWrongPasswordsAreLoggedAndNothingIsSent) {
    startTerminal("320", {});
    placeImage("DAT320D.BIN", 2);
    openDialog(3);
    // Sampled after detection, so only bytes caused by the two presses below could change it.
    const std::string received = get("received");
    // Sent, not posted, since no confirmation box is expected: the first press with an empty
    // field, the second with a wrong password.
    ASSERT_EQ(platform::sendCommand(*window_, 1002), platform::WindowError::None);
    typePassword("quillfenx");
    ASSERT_EQ(platform::sendCommand(*window_, 1002), platform::WindowError::None);
    auto log = readLog(*window_);
    EXPECT_TRUE(endsWith(log, {line(text::kEnterPassword), line(text::kWrongPassword)}));
    EXPECT_EQ(get("received"), received);
    EXPECT_FALSE(platform::findWindow(kBoxCaption).has_value());
}

TEST_F(WloadProgram, ASecondStartEndsAtOnce) {
    startTerminal("320", {});
    openDialog(2);
    // Started on the same installed copy while the first instance keeps its window; it must exit
    // with 0 without adding a window.
    ChildProcess second((root_ / "drive_c" / "SQBXISDN" / "WLOAD30D.EXE").string(), {});
    EXPECT_EQ(second.waitForExit(), 0);
    EXPECT_EQ(platform::listWindows().size(), 1u);
}

TEST_F(WloadProgram, NoTerminalShowsThePortMessageAndEnds) {
    // The registry names COM2 but no simulator is started, so detection shows the port message,
    // and after OK the program exits with 0.
    testing::installTerminal("320");
    startProgram();
    auto box = awaitWindow(kBoxCaption);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(platform::controlText(*box, ControlAddress{0, platform::kIdMessageText}),
              line(text::kPortBusyOrNoTerminal));
    ASSERT_EQ(platform::sendCommand(*box, platform::kIdOk), platform::WindowError::None);
    EXPECT_EQ(program_->waitForExit(), 0);
    EXPECT_FALSE(platform::findWindow(kTitle).has_value());
    // Nothing is saved.
    auto key = platform::RegistryKey::open(platform::Hive::CurrentUser, facts::kFirmwareSettingsKey);
    // Passes both when the key is missing and when it lacks a password value.
    EXPECT_FALSE(key && key->query(facts::kPasswordValue).has_value());
}

TEST_F(WloadProgram, TheProbeIsSkippedWhileTheLinkAgentRuns) {
    startTerminal("320", {});
    placeImage("DAT320D.BIN", 2);
    // The window stays published until the test ends, covering all of detection; while it is
    // there, no installed version is logged and no box appears.
    platform::PublishedWindow agent("Xqbxbacp", nullptr);
    openDialog(2);
    EXPECT_EQ(readLog(*window_), (std::vector<std::string>{line(138), line(text::kNewRomVersion) + "2.05"}))
        << "no installed version without the probe";
    EXPECT_FALSE(platform::findWindow(kBoxCaption).has_value());
}

TEST_F(WloadProgram, ThePasswordIsSavedAtCloseAndShownOnlyWithSavepass) {
    startTerminal("320", {});
    openDialog(2);
    typePassword("quillfen");
    // Command 2 closes the dialog. The password is saved at close even with savepass off (0), yet
    // the next start shows an empty field.
    ASSERT_EQ(platform::postCommand(*window_, 2), platform::WindowError::None);
    EXPECT_EQ(program_->waitForExit(), 0);
    auto key = platform::RegistryKey::open(platform::Hive::CurrentUser, facts::kFirmwareSettingsKey);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->queryString(facts::kPasswordValue, 32), "quillfen");
    EXPECT_EQ(key->query(facts::kSavePasswordValue)->asNumber(), 0u);

    openDialog(2);
    EXPECT_EQ(platform::controlText(*window_, ControlAddress{0, 1004}), "");
    // Checking 1006 and closing with an upper-case password makes the third start show that
    // password and the box checked.
    ASSERT_EQ(platform::setControl(*window_, ControlAddress{0, 1006}, "1"), platform::WindowError::None);
    typePassword("QUILLFEN");
    ASSERT_EQ(platform::postCommand(*window_, 2), platform::WindowError::None);
    EXPECT_EQ(program_->waitForExit(), 0);

    openDialog(2);
    EXPECT_EQ(platform::controlText(*window_, ControlAddress{0, 1004}), "QUILLFEN");
    EXPECT_TRUE(control(1006)->checked);
}

TEST_F(WloadProgram, AFinishedLoaderWindowIsClosedAfterTheDownload) {
    startTerminal("320", {});
    placeImage("DAT320D.BIN", 2);
    ChildProcess loader("rompush", {});
    // A rompush window with the finished title must be up before detection starts; after the
    // download the rompush process exits with 0 and its window is gone.
    ASSERT_TRUE(awaitWindow(facts::kRompushFinishedTitle).has_value());
    openDialog(3);
    typePassword("quillfen");
    runConfirmed();
    ASSERT_TRUE(awaitLogEnding(kFinished));
    EXPECT_EQ(loader.waitForExit(), 0);
    EXPECT_TRUE(awaitNoWindow(facts::kRompushFinishedTitle));
}

TEST_F(WloadProgram, AnOldQbx320dClosesTheLoad3x0dWindowInstead) {
    // With firmware 2.00 it is the load3x0d process that must exit, while rompush's finished
    // window stays.
    startTerminal("320", {"--firmware", "2.00"});
    placeImage("DAT320D.BIN", 2);
    ChildProcess load3x0d("load3x0d", {});
    ChildProcess rompush("rompush", {});
    ASSERT_TRUE(awaitWindow(facts::kLoad3x0dFinishedTitle).has_value());
    ASSERT_TRUE(awaitWindow(facts::kRompushFinishedTitle).has_value());
    openDialog(3);
    typePassword("quillfen");
    runConfirmed();
    ASSERT_TRUE(awaitLogEnding(kFinished));
    EXPECT_EQ(load3x0d.waitForExit(), 0);
    EXPECT_TRUE(platform::findWindow(facts::kRompushFinishedTitle).has_value());
}

TEST_F(WloadProgram, TheAboutCommandShowsTheAboutBox) {
    startTerminal("320", {});
    openDialog(2);
    // Command 16 opens the About box; its text control 1000 holds the version line, and OK closes
    // it.
    ASSERT_EQ(platform::postCommand(*window_, 16), platform::WindowError::None);
    auto about = awaitWindow("About wload30d");
    ASSERT_TRUE(about.has_value());
    auto text = platform::controlText(*about, ControlAddress{0, 1000});
    EXPECT_NE(text.value_or("").find("wload30d Version 1.0"), std::string::npos);
    ASSERT_EQ(platform::sendCommand(*about, platform::kIdOk), platform::WindowError::None);
    EXPECT_TRUE(awaitNoWindow("About wload30d"));
}

TEST_F(WloadProgram, FtpDownloadFetchesTheNewerImageFromTheServerNamedInTheEnvironment) {
    startTerminal("320", {});
    placeImage("DAT320D.BIN", 2);
    // The server directory sits beside the test's root and is removed at the end.
    const std::filesystem::path server = root_.string() + "-ftp";
    std::filesystem::create_directories(server);
    // Five version lines read 2.62, and the 3-block image carries version bytes 0x62 0x02.
    std::ofstream(server / "firmware.ver", std::ios::binary) << "2.62 \r\n2.62 \r\n2.62 \r\n2.62 \r\n2.62 \r\n";
    auto newImage = testing::makeImage(3, 0x62, 0x02);
    std::ofstream(server / "DAT320D.BIN", std::ios::binary)
        .write(reinterpret_cast<const char*>(newImage.data()), static_cast<std::streamsize>(newImage.size()));
    auto ftp = testing::FtpServerProcess::start(server);
    ASSERT_NE(ftp, nullptr);
    ::setenv(kServerUrlVariable, ftp->url().c_str(), 1);  // inherited by the program
    // The probe is skipped, so detection logs two lines.
    platform::PublishedWindow agent("xqbxbacp", nullptr);
    openDialog(2);  // the probe is skipped while the agent runs
    ::unsetenv(kServerUrlVariable);
    // The variable was removed right after the start, since the child already holds its copy.
    // Control 1005 replaces the installed image with the server's bytes, fills progress 1013 to
    // 100 and prints the retrieval on standard output.
    ASSERT_EQ(platform::sendCommand(*window_, 1005), platform::WindowError::None);
    EXPECT_TRUE(endsWith(readLog(*window_), {line(text::kImagesDownloaded), line(text::kUnplugBeforeUpgrade)}));
    EXPECT_EQ(testing::readFile(root_ / "drive_c" / "SQBXISDN" / "DAT320D.BIN"), newImage);
    EXPECT_EQ(control(1013)->value, 100);
    EXPECT_NE(program_->standardOutput().find("DAT320D.BIN retrieved"), std::string::npos);
    std::filesystem::remove_all(server);
}

TEST_F(WloadProgram, ControlsInTheirOrderWithTheirIds) {
    startTerminal("320", {});
    openDialog(2);
    auto controls = platform::listControls(*window_);
    ASSERT_TRUE(controls.has_value());
    std::vector<int> ids;
    for (const auto& info : *controls)
        if (info.id != 0)
            ids.push_back(info.id);
    // Controls with id 0 are left out, so only numbered controls and their order are compared.
    EXPECT_EQ(ids, (std::vector<int>{1000, 1020, 1018, 1017, 1019, 1006, 1004, 1002, 2, 1003, 1005, 1001, 1013, 1009}));
}

} // namespace
} // namespace lumitra::wload30d
