// lumictl upgrade as a process, against the terminal simulator and its
// loader; the upgrade program itself, driven through its published window,
// for the image it leaves in the terminal.

#include <gtest/gtest.h>

#include <csignal>

#include "lumitra/lumictl/exit_status.h"
#include "lumitra/platform/windows.h"
#include "lumitra/testsupport/temporary_root.h"
#include "lumitra/wload30d/string_table.h"
#include "lumictl_test_support.h"
#include "upgrade_test_support.h"

namespace lumitra::lumictl {
namespace {

using namespace std::chrono_literals;
using platform::ControlAddress;
using testing::runLumictl;
using testing::startTerminal;
using testing::Terminal;
using testsupport::ChildProcess;
using testsupport::waitUntil;
namespace images = wload30d::testing;
namespace text = wload30d::text;

// The wload30d string for an id as a std::string, so expected output can be built with +.
std::string line(int id) { return std::string(wload30d::loadString(id)); }
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Writes a made-up image of the given block count into the terminal software's folder on C: and
// returns its bytes for comparing with the terminal's flash later.
std::vector<uint8_t> placeImage(std::string_view name, int blocks) {
    auto image = images::makeImage(blocks, 0x05, 0x02);
    images::writeFile("C:\\SQBXISDN\\" + std::string(name), image);
    return image;
}

// The upgrade program's dialog, as a person runs the upgrade in it.
void upgradeInTheUpgradeProgram() {
    // The built wload30d is copied under the emulated C: drive, replacing any copy left by an
    // earlier run.
    const std::filesystem::path installed = testsupport::temporaryRoot() / "drive_c" / "SQBXISDN" / "WLOAD30D.EXE";
    std::filesystem::copy_file(std::filesystem::path(std::getenv("LUMITRA_BIN_DIR")) / "wload30d", installed,
                               std::filesystem::copy_options::overwrite_existing);
    ChildProcess program(installed.string(), {});
    ASSERT_TRUE(program.started());
    std::optional<platform::WindowRef> window;
    // The window is assigned inside the condition so the found handle can be used after the wait.
    ASSERT_TRUE(waitUntil([&] { return (window = platform::findWindow(wload30d::kProgramTitle)).has_value(); }));
    auto log = [&] {
        std::vector<std::string> lines;
        // The log is read a row at a time: the row number is set on control 1001 and its text read
        // back, until the control refuses a row number.
        for (int row = 0;; ++row) {
            if (platform::setControl(*window, ControlAddress{0, 1001}, std::to_string(row)) !=
                platform::WindowError::None)
                break;
            lines.push_back(platform::controlText(*window, ControlAddress{0, 1001}).value_or(""));
        }
        return lines;
    };
    // Nothing is entered until the log holds three rows.
    ASSERT_TRUE(waitUntil([&] { return log().size() >= 3; }));
    ASSERT_EQ(platform::setControl(*window, ControlAddress{0, 1004}, "quillfen"), platform::WindowError::None);
    ASSERT_EQ(platform::postCommand(*window, 1002), platform::WindowError::None);
    std::optional<platform::WindowRef> box;
    // The program then opens a window titled "wload30d", which is answered Yes.
    ASSERT_TRUE(waitUntil([&] { return (box = platform::findWindow("wload30d")).has_value(); }));
    ASSERT_EQ(platform::sendCommand(*box, platform::kIdYes), platform::WindowError::None);
    // The transfer may take up to 60 s; it is over when the log's last row is the power-cycle
    // text.
    ASSERT_TRUE(waitUntil([&] { auto lines = log(); return !lines.empty() && lines.back() == line(text::kPowerCycle); },
                          60s));
    // Command 2 is sent to the main window, after which the program must exit with status 0.
    ASSERT_EQ(platform::sendCommand(*window, 2), platform::WindowError::None);
    EXPECT_EQ(program.waitForExit(), 0);
}

TEST(LumictlUpgrade, LeavesTheSameImageInTheTerminalAsTheUpgradeProgram) {
    testing::installTerminal("320");
    const auto image = placeImage("DAT320D.BIN", 256);
    Terminal dialog = startTerminal("QBX320D", "dialog", {"--firmware", "2.05"});
    ASSERT_NE(dialog.simulator, nullptr);
    upgradeInTheUpgradeProgram();
    // The first simulator is stopped before the second starts, so the same model and firmware run
    // through both routes.
    ASSERT_EQ(dialog.simulator->stop(), 0);
    const auto programFlash = images::readFile(dialog.flash);
    EXPECT_EQ(programFlash, image);

    Terminal command = startTerminal("QBX320D", "command", {"--firmware", "2.05"});
    ASSERT_NE(command.simulator, nullptr);
    // A password differing only in letter case from the one used elsewhere is accepted.
    auto result = runLumictl({"upgrade", "--password", "QuillFen", "--yes"});
    EXPECT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(images::readFile(command.flash), programFlash);
    // Standard output holds only these lines, in this order; the port name is printed just before
    // the port-found text.
    const std::string expected = line(text::kInstalledRomVersion) + "2.05\n" + line(text::kNewRomVersion) + "2.05\n" +
                                 line(text::kLookingForFirmware) + "\nCOM2" + line(text::kPortFound) + "\n" +
                                 line(text::kPreparingUpgrade) + "\n" + line(text::kTransferStarts) + "\n" +
                                 line(text::kFinishing) + "\n" + line(text::kFinished) + "\n" +
                                 line(text::kPowerCycle) + "\n";
    EXPECT_EQ(result.out, expected);
    // The progress line goes to standard error.
    EXPECT_TRUE(contains(result.err, "100%  256/256 blocks")) << result.err;
}

TEST(LumictlUpgrade, LoadsAnImageFileGivenOnTheCommandLineIntoA4MTerminal) {
    testing::installTerminal("330");
    Terminal terminal = startTerminal("QBX330DX", "fourm", {"--memory", "4M"});
    ASSERT_NE(terminal.simulator, nullptr);
    const auto image = images::makeImage(512, 0x10, 0x03);
    // The image lies outside the terminal software's folder and is reached through a "Z:" path to
    // the test's temporary folder.
    const auto file = images::writeFile("Z:" + (testsupport::temporaryRoot() / "new-firmware.bin").string(), image);
    auto result = runLumictl({"upgrade", file.string(), "--password=quillfen", "--yes"});
    EXPECT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(images::readFile(terminal.flash), image);
    // The reported new version comes from the file given on the command line.
    EXPECT_TRUE(contains(result.out, line(text::kNewRomVersion) + "3.10\n")) << result.out;
}

TEST(LumictlUpgrade, CtrlCLeavesTheTerminalInItsLoaderAndResumeLoadsTheWholeImage) {
    testing::installTerminal("320");
    const auto image = placeImage("DAT320D.BIN", 256);
    Terminal terminal = startTerminal("QBX320D", "stopped", {"--loader-idle", "300"});
    ASSERT_NE(terminal.simulator, nullptr);
    // Slow verdicts keep the transfer going long enough to be stopped.
    ASSERT_TRUE(terminal.simulator->fault("delay 20"));
    // Run in the background so it can be interrupted in the middle of the transfer.
    ChildProcess upgrade("lumictl", {"upgrade", "--password", "quillfen", "--yes"});
    ASSERT_TRUE(upgrade.started());
    // Two received blocks show the transfer is under way before SIGINT is sent.
    ASSERT_TRUE(waitUntil([&] { return std::atoi(terminal.get("blocks").c_str()) >= 2; }))
        << upgrade.standardOutput() << upgrade.standardError();
    upgrade.sendSignal(SIGINT);
    // Once interrupted, lumictl exits with try-again, prints the loader's report lines and names
    // the resume command on standard error.
    EXPECT_EQ(upgrade.waitForExit(), kExitTryAgain);
    const std::string report = line(122) + "\n" + line(123) + "\n" + line(124) + "\n" + line(126) + "\n" + line(127) + "\n";
    EXPECT_TRUE(contains(upgrade.standardOutput(), report)) << upgrade.standardOutput();
    EXPECT_TRUE(contains(upgrade.standardError(), "lumictl upgrade --resume\n")) << upgrade.standardError();
    EXPECT_LT(std::atoi(terminal.get("blocks").c_str()), 256);

    // The terminal must still be in its loader, waiting at its start, before the resume.
    ASSERT_TRUE(terminal.simulator->awaitValue("mode", "loader-start"));
    // The delay fault is cleared so the resumed transfer is no longer slowed.
    ASSERT_TRUE(terminal.simulator->fault("clear"));
    const long before = std::stol(terminal.get("received"));
    auto resumed = runLumictl({"upgrade", "--resume"});
    EXPECT_EQ(resumed.status, kExitOk) << resumed.err;
    // The resume sends the whole image from the first block, not only the rest: 256 blocks of 1027
    // bytes are 262912 bytes, plus 1 more.
    EXPECT_EQ(std::stol(terminal.get("received")) - before, 1 + 256 * 1027);
    EXPECT_EQ(images::readFile(terminal.flash), image);
}

TEST(LumictlUpgrade, AWrongPasswordOrAMissingImageStopsBeforeTheLoader) {
    testing::installTerminal("320");
    Terminal terminal = startTerminal("QBX320D", "refused");
    ASSERT_NE(terminal.simulator, nullptr);
    auto wrong = runLumictl({"upgrade", "--password", "quillfun", "--yes"});
    EXPECT_EQ(wrong.status, kExitNoPermission);
    EXPECT_TRUE(contains(wrong.err, line(text::kWrongPassword))) << wrong.err;
    // A wrong password stops before anything is sent to the terminal.
    EXPECT_EQ(terminal.get("received"), "0");

    // An empty password is refused with the text that asks for one.
    auto empty = runLumictl({"upgrade", "--password", "", "--yes"});
    EXPECT_EQ(empty.status, kExitNoPermission);
    EXPECT_TRUE(contains(empty.err, line(text::kEnterPassword))) << empty.err;

    // With no image placed, the missing file's path and what to do are written to standard output,
    // and the terminal stays in command mode.
    auto missing = runLumictl({"upgrade", "--password", "quillfen", "--yes"});
    EXPECT_EQ(missing.status, kExitNoInput);
    EXPECT_TRUE(contains(missing.out, "C:\\SQBXISDN\\DAT320D.BIN" + line(text::kImageNotFound) + "\n" +
                                          line(text::kCopyImageFirst) + "\n"))
        << missing.out;
    EXPECT_EQ(terminal.get("mode"), "command");

    // A named image file that cannot be read is reported on standard error instead.
    auto noFile = runLumictl({"upgrade", (testsupport::temporaryRoot() / "none.bin").string(), "--password",
                              "quillfen", "--yes"});
    EXPECT_EQ(noFile.status, kExitNoInput);
    EXPECT_TRUE(contains(noFile.err, "cannot read the image")) << noFile.err;
}

} // namespace
} // namespace lumitra::lumictl
