// The panel program's row of the fault table (docs/faults.tsv): for each
// fault of the terminal simulator the panel is started against it in a
// fresh environment, and what it showed (a message box, its panel window or
// nothing), how long it waited, what the terminal received and what it
// stored are compared with the cell.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "lumitra/fpanel/lamps.h"
#include "lumitra/facts/windows.h"
#include "lumitra/fpanel/panel_ids.h"
#include "lumitra/platform/windows.h"
#include "lumitra/testsupport/child_process.h"
#include "lumitra/testsupport/fault_table.h"
#include "lumitra/testsupport/temporary_root.h"
#include "termsim_client.h"

namespace lumitra::fpanel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::ControlAddress;
using platform::WindowRef;
using testsupport::FaultCell;

// This bounds the polling loop for one cell. If it passes without a message, the panel or an end,
// the cell fails.
constexpr auto kCellDeadline = 60s;

// Returns the first listed window that has a message-text control, together with that text.
// Windows without the control are skipped.
std::optional<std::pair<WindowRef, std::string>> messageBox() {
    for (const WindowRef& window : platform::listWindows())
        if (auto text = platform::controlText(window, ControlAddress{0, platform::kIdMessageText}))
            return std::make_pair(window, *text);
    return std::nullopt;
}

// The panel window: its title and all its lamps.
bool panelUp() {
    for (const WindowRef& window : platform::listWindows()) {
        if (window.title != facts::kPanelTitle)
            continue;
        const auto controls = platform::listControls(window);
        if (!controls)
            continue;
        // Counts the controls that map to a lamp. A window with the right title counts as the
        // panel only when the count equals kLamps.size(), so a window that is still being built is
        // not yet up.
        std::size_t lamps = 0;
        for (const platform::ControlInfo& control : *controls)
            lamps += lampOfControl(control.id).has_value();
        if (lamps == kLamps.size())
            return true;
    }
    return false;
}

class FpanelFaultTable : public ::testing::TestWithParam<FaultCell> {};

TEST_P(FpanelFaultTable, ObservedAsTheTableSays) {
    const FaultCell& expected = GetParam();
    // Only cells of the start stage are meaningful for this program.
    ASSERT_EQ(expected.stage, "start") << "the panel talks to the terminal only as it starts";
    const std::filesystem::path root = testsupport::temporaryRoot();
    // The QBX320D terminal is installed on COM2 before the simulator that serves that port is
    // started.
    const auto installed = testsupport::runToEnd("lumienv", {"install-terminal", "QBX320D", "COM2"});
    ASSERT_EQ(installed.status, 0) << installed.err;

    const std::filesystem::path transcript = root / "line.txt";
    termsim::Launch launch;
    launch.arguments = {"--com", "COM2", "--model", "QBX320D", "--record", (root / "record.bin").string(),
                        "--transcript", transcript.string()};
    launch.environment = {{"LUMITRA_ROOT", root.string()}};
    std::string error;
    auto terminal = termsim::Simulator::start(launch, &error);
    ASSERT_NE(terminal, nullptr) << error;
    // This is the record before any fault. It is compared afterwards to decide whether the panel
    // stored anything.
    const auto recordBefore = terminal->get("record");
    ASSERT_TRUE(recordBefore.has_value());
    for (const std::string& request : testsupport::faultRequests(expected))
        ASSERT_TRUE(testsupport::applyFaultRequest(*terminal, request)) << request;

    // Times are measured from just before the panel starts, with every fault already applied.
    const Clock::time_point faultOn = Clock::now();
    testsupport::ChildProcess program("fpanel", {});
    ASSERT_TRUE(program.started());

    std::string outcome;
    std::string shown = "-";
    Clock::duration waited{};
    const Clock::time_point deadline = Clock::now() + kCellDeadline;
    // Each pass checks for a message box first, then the panel window, then an exit. Waiting up to
    // 20 ms for the exit keeps the loop from spinning.
    while (outcome.empty() && Clock::now() < deadline) {
        if (auto box = messageBox()) {
            waited = Clock::now() - faultOn;
            outcome = "message";
            shown = testsupport::escapeMessage(box->second);
            // Pressing OK dismisses the message. The program is then expected to exit within the
            // default deadline.
            ASSERT_EQ(platform::sendCommand(box->first, platform::kIdOk), platform::WindowError::None);
            EXPECT_TRUE(program.waitForExit().has_value()) << "still running after its message";
        } else if (panelUp()) {
            // A panel that comes up leaves waited at zero, because only messages and ends are
            // timed.
            outcome = "runs";
        } else if (program.waitForExit(20ms)) {
            waited = Clock::now() - faultOn;
            outcome = "ends";
        }
    }
    ASSERT_FALSE(outcome.empty()) << "neither a message, the panel nor an end";

    FaultCell observed = expected;
    observed.outcome = outcome;
    observed.message = shown;
    // The terminal counts as written if its record changed or its commit count is no longer "0";
    // otherwise the cell says "nothing".
    observed.written = terminal->get("record") != recordBefore || terminal->get("commits") != "0" ? "record" : "nothing";
    observed.commands = testsupport::commandsReceived(transcript);
    EXPECT_EQ(testsupport::faultRow(observed), testsupport::faultRow(expected));
    // On a mismatch, the observed row is printed in table form so it can be compared with the
    // expected cell text.
    if (testsupport::faultRow(observed) != testsupport::faultRow(expected))
        std::printf("observed cell: %s\n", testsupport::faultRow(observed).c_str());

    // A negative budget means the cell sets no give-up time, and the timing is not checked.
    if (const long budget = testsupport::giveUpMilliseconds(expected); budget >= 0) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(waited).count();
        EXPECT_GE(ms, budget) << "gave up before its budget";
        // This allows up to 20 s of slack: a 5000 ms budget passes for waits from 5000 ms up to
        // 24999 ms.
        EXPECT_LT(ms, budget + 20000) << "waited far past its budget";
    }
}

// One test is made per cell of the fpanel row, each named by cellTestName.
INSTANTIATE_TEST_SUITE_P(Cells, FpanelFaultTable, ::testing::ValuesIn(testsupport::faultCells("fpanel")),
                         [](const auto& cell) { return testsupport::cellTestName(cell.param); });

}  // namespace
}  // namespace lumitra::fpanel
