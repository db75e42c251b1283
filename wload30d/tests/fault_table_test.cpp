// The upgrade program's row of the fault table (docs/faults.tsv): for each
// fault of the terminal simulator the program is started against it in a
// fresh environment, and what it showed (a message box, or the installed
// version in its log), how long it waited, what the terminal received and
// what it stored are compared with the cell.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "lumitra/platform/windows.h"
#include "lumitra/testsupport/child_process.h"
#include "lumitra/testsupport/fault_table.h"
#include "lumitra/testsupport/temporary_root.h"
#include "lumitra/wload30d/string_table.h"
#include "upgrade_test_support.h"

namespace lumitra::wload30d {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::ControlAddress;
using platform::WindowRef;
using testsupport::FaultCell;

// Upper bound on how long one cell may take to reach an outcome.
constexpr auto kCellDeadline = 60s;
// The control id of the dialog's log list, as read through the published window.
constexpr int kLogList = 1001;

// Returns the first listed window that has a message-text control, paired with that text, or
// nothing when no such window exists.
std::optional<std::pair<WindowRef, std::string>> messageBox() {
    for (const WindowRef& window : platform::listWindows())
        if (auto text = platform::controlText(window, ControlAddress{0, platform::kIdMessageText}))
            return std::make_pair(window, *text);
    return std::nullopt;
}

// Reads the log by selecting rows 0, 1, 2 and so on with setControl, reading the text after each
// selection until a selection fails. A row whose text cannot be read counts as empty.
std::vector<std::string> readLog(const WindowRef& window) {
    std::vector<std::string> lines;
    for (int row = 0;; ++row) {
        if (platform::setControl(window, ControlAddress{0, kLogList}, std::to_string(row)) !=
            platform::WindowError::None)
            break;
        lines.push_back(platform::controlText(window, ControlAddress{0, kLogList}).value_or(""));
    }
    return lines;
}

class WloadFaultTable : public ::testing::TestWithParam<FaultCell> {};

TEST_P(WloadFaultTable, ObservedAsTheTableSays) {
    const FaultCell& expected = GetParam();
    // Only faults applied before launch are handled here; any other stage stops the cell.
    ASSERT_EQ(expected.stage, "start") << "the faults go on before the program starts";
    const std::filesystem::path root = testsupport::temporaryRoot();
    testing::installTerminal("320");
    testing::writeFile(std::string(testing::kProgramDirectory) + "\\DAT320D.BIN", testing::makeImage(2, 0x05, 0x02));
    const testing::TerminalOnLine line = testing::startTerminal({"--model", "QBX320D"});
    ASSERT_NE(line.simulator, nullptr);
    termsim::Simulator& terminal = *line.simulator;
    // The record value before the faults, to detect later whether the program stored anything.
    const auto recordBefore = terminal.get("record");
    ASSERT_TRUE(recordBefore.has_value());
    for (const std::string& request : testsupport::faultRequests(expected))
        ASSERT_TRUE(testsupport::applyFaultRequest(terminal, request)) << request;

    // The program as installed, so its image lies beside it.
    const std::filesystem::path program = root / "drive_c" / "SQBXISDN" / "WLOAD30D.EXE";
    // Links the built binary into place and falls back to a copy when linking fails, so the
    // program finds its image in the same directory.
    std::error_code linkError;
    std::filesystem::create_hard_link(std::filesystem::path(std::getenv("LUMITRA_BIN_DIR")) / "wload30d", program,
                                      linkError);
    if (linkError)
        std::filesystem::copy_file(std::filesystem::path(std::getenv("LUMITRA_BIN_DIR")) / "wload30d", program);
    // Timing starts before launch, so waited includes the program's own start-up.
    const Clock::time_point faultOn = Clock::now();
    testsupport::ChildProcess upgrade(program.string(), {});
    ASSERT_TRUE(upgrade.started());

    // The start is over with a message box, or with the dialog's log
    // holding the model, the installed version and the image's version.
    const std::string installedPrefix(loadString(text::kInstalledRomVersion));
    std::string outcome;
    std::string shown = "-";
    Clock::duration waited{};
    const Clock::time_point deadline = Clock::now() + kCellDeadline;
    // Polls until the deadline for the first outcome: a message box (OK is pressed and the program
    // must exit), then the dialog with at least three log lines, then a bare exit. In the dialog
    // case, shown keeps the last line starting with the installed-version prefix, or "-" if there
    // is none.
    while (outcome.empty() && Clock::now() < deadline) {
        if (auto box = messageBox()) {
            waited = Clock::now() - faultOn;
            outcome = "message";
            shown = testsupport::escapeMessage(box->second);
            ASSERT_EQ(platform::sendCommand(box->first, platform::kIdOk), platform::WindowError::None);
            EXPECT_TRUE(upgrade.waitForExit().has_value()) << "still running after its message";
        } else if (auto dialog = platform::findWindow(kProgramTitle)) {
            const auto log = readLog(*dialog);
            if (log.size() >= 3) {
                waited = Clock::now() - faultOn;
                outcome = "logs";
                for (const std::string& text : log)
                    if (text.rfind(installedPrefix, 0) == 0)
                        shown = testsupport::escapeMessage(text);
            }
        } else if (upgrade.waitForExit(20ms)) {
            waited = Clock::now() - faultOn;
            outcome = "ends";
        }
    }
    ASSERT_FALSE(outcome.empty()) << "neither a message, the dialog nor an end";

    FaultCell observed = expected;
    observed.outcome = outcome;
    observed.message = shown;
    // Anything stored counts: a changed record, a non-zero commit count or a non-zero block count
    // all mark the cell as record.
    observed.written = terminal.get("record") != recordBefore || terminal.get("commits") != "0" ||
                               terminal.get("blocks") != "0"
                           ? "record"
                           : "nothing";
    observed.commands = testsupport::commandsReceived(line.transcript);
    EXPECT_EQ(testsupport::faultRow(observed), testsupport::faultRow(expected));
    // Prints the observed row on mismatch so the full cell can be read from the output.
    if (testsupport::faultRow(observed) != testsupport::faultRow(expected))
        std::printf("observed cell: %s\n", testsupport::faultRow(observed).c_str());

    // A negative budget skips the timing check. Otherwise the wait must be at least the budget and
    // under 20 s beyond it.
    if (const long budget = testsupport::giveUpMilliseconds(expected); budget >= 0) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(waited).count();
        EXPECT_GE(ms, budget) << "gave up before its budget";
        EXPECT_LT(ms, budget + 20000) << "waited far past its budget";
    }
}

// One test per cell of the wload30d row, named by cellTestName.
INSTANTIATE_TEST_SUITE_P(Cells, WloadFaultTable, ::testing::ValuesIn(testsupport::faultCells("wload30d")),
                         [](const auto& cell) { return testsupport::cellTestName(cell.param); });

}  // namespace
}  // namespace lumitra::wload30d
