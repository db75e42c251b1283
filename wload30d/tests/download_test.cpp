// The upgrade against the terminal simulator on a pseudo-terminal: the
// queries, the detection, and the download with the terminal's answers and
// faults, through the same calls the dialog makes.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "lumitra/wload30d/detection.h"
#include "lumitra/wload30d/download.h"
#include "lumitra/wload30d/firmware_image.h"
#include "lumitra/wload30d/queries.h"
#include "lumitra/wload30d/string_table.h"
#include "lumitra/wload30d/upgrade_flow.h"
#include "upgrade_test_support.h"

namespace lumitra::wload30d {
namespace {

using namespace std::chrono_literals;
using testing::RecordingUi;

// A string-table entry as std::string, for comparison with the RecordingUi log.
std::string line(int id) { return std::string(loadString(id)); }

// The four lines a successful download ends with, in order. Tests compare them with the tail of
// the log.
const std::vector<std::string> kCompletionLines{line(text::kTransferStarts), line(text::kFinishing),
                                                line(text::kFinished), line(text::kPowerCycle)};

// Returns up to count trailing entries. The min stops a count larger than the log from reaching
// before begin(): a 3-line log with count 5 gives all 3 lines.
std::vector<std::string> lastLines(const std::vector<std::string>& log, std::size_t count) {
    return std::vector<std::string>(log.end() - static_cast<std::ptrdiff_t>(std::min(count, log.size())), log.end());
}

// The first blocks of an image at 1027 bytes each, for example 256 blocks are 262912 bytes. This
// is what the flash file should hold. The caller must not ask for more blocks than the image has.
std::vector<uint8_t> firstBlocks(const std::vector<uint8_t>& image, int blocks) {
    return std::vector<uint8_t>(image.begin(), image.begin() + blocks * 1027);
}

class WloadDownload : public ::testing::Test {
protected:
    // A terminal of the model (code) on COM2, installed as that model.
    void start(std::string_view code, std::vector<std::string> arguments) {
        // The terminal is installed as the model before the simulator starts, so detection and the
        // download find both in place.
        testing::installTerminal(code);
        terminal_ = testing::startTerminal(std::move(arguments));
        ASSERT_NE(terminal_.simulator, nullptr);
    }

    std::vector<uint8_t> placeImage(std::string_view name, int blocks, std::size_t extra = 0) {
        // extra is passed on to makeImage; the part-block test uses it to end the file short of a
        // whole block. The bytes are returned so tests can compare them with the flash.
        auto image = testing::makeImage(blocks, 0x05, 0x02, extra);
        testing::writeFile(std::string(testing::kProgramDirectory) + "\\" + std::string(name), image);
        return image;
    }

    // The upgrade as 실행 runs it, with the password typed right.
    void runUpgrade() { RunUpgrade(state_, ui_, "quillfen"); }

    // Turns a missing simulator answer into "(unreachable)", so a lost terminal fails the
    // comparison with readable text instead of throwing on an empty optional.
    std::string get(std::string_view key) { return terminal_.simulator->get(key).value_or("(unreachable)"); }

    // Only on failure, prints the recorded log and the first 200 transcript lines, each cut to 160
    // characters.
    void TearDown() override {
        if (!HasFailure())
            return;
        for (const auto& text : ui_.log)
            std::printf("log: %s\n", text.c_str());
        std::ifstream in(terminal_.transcript);
        std::string transcriptLine;
        for (int count = 0; std::getline(in, transcriptLine) && count < 200; ++count)
            std::printf("%s\n", transcriptLine.substr(0, 160).c_str());
    }

    testing::TerminalOnLine terminal_;
    // A fresh state per test, so values written by one query test never carry over into another.
    UpgradeState state_ = testing::freshState();
    RecordingUi ui_;
};

TEST_F(WloadDownload, QueriesReadVersionMemoryAndModel) {
    start("330", {"--model", "QBX330DX", "--firmware", "2.62", "--memory", "4M"});
    EXPECT_TRUE(QueryVersion(state_));
    EXPECT_EQ(state_.romVersion, "2.62");
    EXPECT_EQ(state_.loaderPortName, "COM2");
    EXPECT_TRUE(QueryMemory(state_));
    EXPECT_EQ(state_.memory, MemoryVariant::FourMegabytes);
    EXPECT_EQ(QueryModel(state_), kModelQbx330dx);

    // Switches the simulator's model string and checks the number QueryModel returns for each one.
    for (auto [model, number] : {std::pair{"QP9000DLX", 4}, {"QBX400D", 6}, {"QBX310D", 0}, {"QBX150D", 5}}) {
        ASSERT_TRUE(terminal_.simulator->set("model", model));
        EXPECT_EQ(QueryModel(state_), number) << model;
    }
    // Reporting standard memory makes QueryMemory return false and set the Standard variant.
    ASSERT_TRUE(terminal_.simulator->set("memory", "standard"));
    EXPECT_FALSE(QueryMemory(state_));
    EXPECT_EQ(state_.memory, MemoryVariant::Standard);
}

TEST_F(WloadDownload, ASilentTerminalGivesTheNoAnswerResults) {
    start("320", {});
    ASSERT_TRUE(terminal_.simulator->fault("silence on"));
    state_.romVersion = "2.05";
    state_.memory = MemoryVariant::FourMegabytes;
    // When no answer comes, QueryVersion keeps the earlier romVersion, while QueryMemory falls
    // back to Standard despite the FourMegabytes set above.
    EXPECT_FALSE(QueryVersion(state_));
    EXPECT_EQ(state_.romVersion, "2.05");
    EXPECT_FALSE(QueryMemory(state_));
    EXPECT_EQ(state_.memory, MemoryVariant::Standard);
    EXPECT_EQ(QueryModel(state_), kNoModel);
}

TEST_F(WloadDownload, DetectionPrefersTheRegistryAndLogsEveryDriver) {
    start("320", {"--firmware", "2.00"});
    // Two driver files, one named in lower case and one in upper case. The expected log holds a
    // line for each, so detection must see both.
    testing::installDriverFile("xqbxmodm.vxd");
    testing::installDriverFile("SQBXMODM.VXD");
    placeImage("DAT320D.BIN", 2);
    // Marked as already having received data before detection runs.
    state_.dataReceived = true;
    DetectModel(state_, ui_);
    EXPECT_EQ(state_.selectedModel, kModelQbx320d);
    EXPECT_EQ(ui_.checkedModels, std::vector<int>{kModelQbx320d});
    EXPECT_EQ(ui_.log, (std::vector<std::string>{
                           line(138), line(143), line(144), line(text::kChooseModel),
                           line(text::kInstalledRomVersion) + "2.00", line(text::kNewRomVersion) + "2.05"}));
    EXPECT_TRUE(state_.oldRom);
}

TEST_F(WloadDownload, DetectionFallsBackOnADriverFile) {
    // No terminal is started here: only a driver file decides the model, and romVersion stays
    // empty because no version is read.
    testing::installDriverFile("dqbxmodm.vxd");
    DetectModel(state_, ui_);
    EXPECT_EQ(state_.selectedModel, kModelQbx150d);
    EXPECT_EQ(ui_.log, std::vector<std::string>{line(146)});
    EXPECT_EQ(state_.romVersion, "");
}

TEST_F(WloadDownload, StandardUpgradeLoadsTheFirst256Blocks) {
    start("320", {"--model", "QBX320D"});
    auto image = placeImage("DAT320D.BIN", 256);
    state_.selectedModel = kModelQbx320d;
    runUpgrade();

    EXPECT_EQ(testing::readFile(terminal_.flash), firstBlocks(image, 256));
    // The log begins with three fixed lines; the second has the port name in front of the found
    // text.
    EXPECT_EQ(ui_.log.front(), line(text::kLookingForFirmware));
    EXPECT_EQ(ui_.log[1], "COM2" + line(text::kPortFound));
    EXPECT_EQ(ui_.log[2], line(text::kPreparingUpgrade));
    EXPECT_EQ(lastLines(ui_.log, 4), kCompletionLines);
    EXPECT_TRUE(ui_.percentShown);
    // Each percentage shown once, rising to 99; the text shows one more.
    ASSERT_GE(ui_.progress.size(), 2u);
    EXPECT_EQ(ui_.progress.back(), 99);
    EXPECT_TRUE(std::is_sorted(ui_.progress.begin(), ui_.progress.end()));
    // The search starts at the second entry, so only the first value may repeat. Every later
    // percentage appears once, with 99 as the last bar value and 100% only in the text.
    EXPECT_EQ(std::adjacent_find(ui_.progress.begin() + 1, ui_.progress.end()), ui_.progress.end());
    EXPECT_EQ(ui_.percentTexts.front(), "(  1%)");
    EXPECT_EQ(ui_.percentTexts.back(), "(100%)");

    // After a power cycle the terminal runs the image's version.
    ASSERT_TRUE(terminal_.simulator->powerCycle());
    EXPECT_TRUE(QueryVersion(state_));
    EXPECT_EQ(state_.romVersion, "2.05");
}

TEST_F(WloadDownload, FourMegabyteUpgradeLoadsTheFirst512Blocks) {
    start("330", {"--model", "QBX330DX", "--memory", "4M"});
    // A 520-block four-megabyte image: only the first 512 blocks may reach the flash, and the
    // standard image beside it must not be sent.
    auto image = placeImage("DAT330M4.BIN", 520);  // a longer file is cut
    placeImage("DAT330D.BIN", 3);  // the standard image is not the one sent
    state_.selectedModel = kModelQbx330dx;
    runUpgrade();
    EXPECT_EQ(state_.memory, MemoryVariant::FourMegabytes);
    EXPECT_EQ(testing::readFile(terminal_.flash), firstBlocks(image, 512));
    EXPECT_EQ(lastLines(ui_.log, 4), kCompletionLines);
    EXPECT_EQ(ui_.progress.back(), 99);
}

TEST_F(WloadDownload, FiveRefusalsOfABlockAreRepeatedAndTheTransferGoesOn) {
    start("320", {});
    auto image = placeImage("DAT320D.BIN", 6);
    state_.selectedModel = kModelQbx320d;
    // Block 3 is refused five times. The transfer repeats it each time, the flash ends up holding
    // all six blocks, and the simulator counts 5 refusals.
    ASSERT_TRUE(terminal_.simulator->fault("refuse-block 3 5"));
    runUpgrade();
    EXPECT_EQ(testing::readFile(terminal_.flash), image);
    EXPECT_EQ(get("refused"), "5");
    EXPECT_EQ(lastLines(ui_.log, 4), kCompletionLines);
}

TEST_F(WloadDownload, SixRefusalsFailAndRerunStartsAtTheStartByte) {
    // A sixth refusal ends in the failure lines. Run is disabled and rerun enabled, and only the 2
    // blocks before the refused one are stored.
    start("320", {"--loader-idle", "300"});
    auto image = placeImage("DAT320D.BIN", 6);
    state_.selectedModel = kModelQbx320d;
    ASSERT_TRUE(terminal_.simulator->fault("refuse-block 3 6"));
    runUpgrade();
    EXPECT_EQ(lastLines(ui_.log, 5),
              (std::vector<std::string>{line(122), line(123), line(124), line(126), line(127)}));
    EXPECT_FALSE(ui_.runEnabled);
    EXPECT_TRUE(ui_.rerunEnabled);
    EXPECT_EQ(get("blocks"), "2");

    // The terminal waits in its loader until its Tel1 lamp goes out.
    ASSERT_TRUE(terminal_.simulator->awaitValue("mode", "loader-start"));
    const long before = std::stol(get("received"));
    ui_.log.clear();
    RerunUpgrade(state_, ui_);
    EXPECT_EQ(ui_.log, kCompletionLines);
    EXPECT_EQ(testing::readFile(terminal_.flash), image);
    // The start byte and the blocks, and nothing else: no check, no entry.
    EXPECT_EQ(std::stol(get("received")) - before, 1 + 6 * 1027);
}

TEST_F(WloadDownload, ATerminalLeftInItsLoaderTakesARerun) {
    start("320", {"--in-loader"});
    auto image = placeImage("DAT320D.BIN", 4);
    state_.selectedModel = kModelQbx320d;
    state_.loaderPortName = "COM2";
    // The terminal starts inside its loader, and DownloadImage with false must still complete and
    // fill the flash.
    EXPECT_EQ(DownloadImage(state_, ui_, false), DownloadEnd::Completed);
    EXPECT_EQ(testing::readFile(terminal_.flash), image);
}

TEST_F(WloadDownload, SilenceAfterABlockStillEndsNormally) {
    start("320", {});
    auto image = placeImage("DAT320D.BIN", 4);
    state_.selectedModel = kModelQbx320d;
    ASSERT_TRUE(terminal_.simulator->fault("silent-after-block 2"));
    runUpgrade();
    // Silence after block 2 still ends with the last three completion lines and a full flash.
    EXPECT_EQ(lastLines(ui_.log, 3), (std::vector<std::string>(kCompletionLines.begin() + 1, kCompletionLines.end())));
    EXPECT_EQ(testing::readFile(terminal_.flash), image);
}

TEST_F(WloadDownload, AHangUpMidBlockEndsWithTheFailureReport) {
    start("320", {});
    auto image = placeImage("DAT320D.BIN", 4);
    state_.selectedModel = kModelQbx320d;
    // The line drops during block 3, so the flash keeps exactly two whole blocks and the log ends
    // with the same five failure lines as the refusal case.
    ASSERT_TRUE(terminal_.simulator->fault("hangup-in-block 3 500"));
    runUpgrade();
    EXPECT_EQ(get("mode"), "hung-up");
    EXPECT_EQ(testing::readFile(terminal_.flash), firstBlocks(image, 2));
    EXPECT_EQ(lastLines(ui_.log, 5),
              (std::vector<std::string>{line(122), line(123), line(124), line(126), line(127)}));
    EXPECT_TRUE(ui_.rerunEnabled);
}

TEST_F(WloadDownload, StrayBytesInTheCheckAnswerFailItWithTheNumbers) {
    start("320", {});
    placeImage("DAT320D.BIN", 2);
    state_.selectedModel = kModelQbx320d;
    ASSERT_TRUE(terminal_.simulator->fault("garbage 9"));
    // Stray bytes in the check answer make DownloadImage return NoChannel. One message box is
    // shown with the numbers, nothing is logged, and the terminal stays in command mode.
    EXPECT_EQ(DownloadImage(state_, ui_, true), DownloadEnd::NoChannel);
    EXPECT_EQ(ui_.messages, std::vector<std::string>{"Firmware DownLoad|COM Port Connect fail, Retry 9.20"});
    EXPECT_EQ(get("mode"), "command");
    EXPECT_TRUE(ui_.log.empty());
}

TEST_F(WloadDownload, AWrongModelSendsNoBlock) {
    start("320", {"--model", "QBX330DX"});
    placeImage("DAT320D.BIN", 2);
    state_.selectedModel = kModelQbx320d;
    // A terminal reporting another model gets no block: the wrong-model line comes last and the
    // blocks count stays 0.
    runUpgrade();
    EXPECT_EQ(ui_.log.back(), line(text::kWrongModel));
    EXPECT_EQ(get("mode"), "command");
    EXPECT_EQ(get("blocks"), "0");
}

TEST_F(WloadDownload, AnOldRomIsNotAskedItsModel) {
    start("310", {"--model", "QBX310D"});
    placeImage("DAT310D.BIN", 2);
    state_.selectedModel = kModelQbx310d;
    state_.romVersion = "2.62";
    // Without oldRom, ConfirmModel fails for this model. Setting oldRom lets the whole upgrade
    // complete.
    EXPECT_FALSE(ConfirmModel(state_, ui_)) << "a QBX310D does not know the identification query";
    state_.oldRom = true;
    ui_.log.clear();
    runUpgrade();
    EXPECT_EQ(lastLines(ui_.log, 4), kCompletionLines);
}

TEST_F(WloadDownload, AMissingImageIsReportedBeforeTheTerminalIsAsked) {
    start("320", {});
    state_.selectedModel = kModelQbx320d;
    // Without an image file, the log stops after three lines and the simulator has received no
    // byte at all.
    runUpgrade();
    EXPECT_EQ(ui_.log, (std::vector<std::string>{line(text::kLookingForFirmware),
                                                 "C:\\SQBXISDN\\DAT320D.BIN" + line(text::kImageNotFound),
                                                 line(text::kCopyImageFirst)}));
    EXPECT_EQ(get("received"), "0");
}

TEST_F(WloadDownload, AnImageEndingInAPartBlockIsNeverSent) {
    start("320", {});
    // Three blocks plus 100 bytes: the image is refused before any block is sent, and the terminal
    // stays in command mode.
    placeImage("DAT320D.BIN", 3, 100);
    state_.selectedModel = kModelQbx320d;
    runUpgrade();
    EXPECT_EQ(ui_.log.back(), "C:\\SQBXISDN\\DAT320D.BIN" + std::string(kPartBlockImage));
    EXPECT_EQ(get("mode"), "command");
    EXPECT_EQ(get("blocks"), "0");
}

} // namespace
} // namespace lumitra::wload30d
