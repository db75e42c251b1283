// The configuration program's row of the fault table (docs/faults.tsv): for
// each fault of the terminal simulator, the program is started against it in
// a fresh environment, the user changes the dialling setting and saves, and
// what the program showed, how long it waited, what the terminal received
// and what it stored are compared with the cell.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "lumitra/platform/windows.h"
#include "lumitra/sqbxdset/string_table.h"
#include "lumitra/testsupport/child_process.h"
#include "lumitra/testsupport/fault_table.h"
#include "lumitra/testsupport/temporary_root.h"
#include "termsim_client.h"

namespace lumitra::sqbxdset {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::ControlAddress;
using platform::WindowRef;
using testsupport::FaultCell;

// The program's title, used to tell its main dialog apart from other windows.
const std::string kTitle(loadString(text::kProgramTitle));
// Control id of the main dialog's tab control, which is set to a zero-based page index.
constexpr int kTabs = 0x3020;
constexpr int kSwitchTypePage = 2;
// Button on the switch-type page that selects enbloc dialling.
constexpr int kEnblocButton = 1070;
// Command id posted to press 저장.
constexpr int kSave = 1;
// Longer than the longest cell: three answers each held back just under
// the reply's 100 s.
constexpr auto kCellDeadline = 360s;

// Returns the first window that holds a message text control, together with that text.
std::optional<std::pair<WindowRef, std::string>> messageBox() {
    for (const WindowRef& window : platform::listWindows())
        if (auto text = platform::controlText(window, ControlAddress{0, platform::kIdMessageText}))
            return std::make_pair(window, *text);
    return std::nullopt;
}

// The main dialog is a window with the program's title but no message text, so a message box with
// the same title is not mistaken for it.
std::optional<WindowRef> mainDialog() {
    for (const WindowRef& window : platform::listWindows())
        if (window.title == kTitle && !platform::controlText(window, ControlAddress{0, platform::kIdMessageText}))
            return window;
    return std::nullopt;
}

class SqbxdsetFaultTable : public ::testing::TestWithParam<FaultCell> {};

TEST_P(SqbxdsetFaultTable, ObservedAsTheTableSays) {
    const FaultCell& expected = GetParam();
    const std::filesystem::path root = testsupport::temporaryRoot();
    // Runs lumienv's install-terminal to register a QBX320D terminal on COM2 in the fresh
    // environment.
    const auto installed = testsupport::runToEnd("lumienv", {"install-terminal", "QBX320D", "COM2"});
    ASSERT_EQ(installed.status, 0) << installed.err;

    const std::filesystem::path transcript = root / "line.txt";
    // The simulator keeps its record and a transcript of received lines under the temporary root,
    // and LUMITRA_ROOT points it there.
    termsim::Launch launch;
    launch.arguments = {"--com", "COM2", "--model", "QBX320D", "--record", (root / "record.bin").string(),
                        "--transcript", transcript.string()};
    launch.environment = {{"LUMITRA_ROOT", root.string()}};
    std::string error;
    auto terminal = termsim::Simulator::start(launch, &error);
    ASSERT_NE(terminal, nullptr) << error;
    // Snapshot of the stored record, compared afterwards to see whether the save reached it.
    const auto recordBefore = terminal->get("record");
    ASSERT_TRUE(recordBefore.has_value());

    // An ASSERT inside the lambda only leaves the lambda, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    const auto applyFaults = [&] {
        for (const std::string& request : testsupport::faultRequests(expected))
            ASSERT_TRUE(testsupport::applyFaultRequest(*terminal, request)) << request;
    };
    if (expected.stage == "start") {
        ASSERT_NO_FATAL_FAILURE(applyFaults());
    }

    // Waiting is timed from here, or from the save when the faults are applied at that stage.
    Clock::time_point faultOn = Clock::now();
    testsupport::ChildProcess program("sqbxdset", {});
    ASSERT_TRUE(program.started());

    std::vector<std::string> messages;
    std::optional<Clock::duration> gaveUpAfter;
    bool saved = false;
    const Clock::time_point deadline = Clock::now() + kCellDeadline;
    // Each pass first answers a message box. Otherwise it saves once when the main dialog appears,
    // and otherwise it waits 20 ms for the program to exit.
    while (Clock::now() < deadline) {
        if (auto box = messageBox()) {
            // Only the first message box sets the time after which the program gave up.
            if (!gaveUpAfter)
                gaveUpAfter = Clock::now() - faultOn;
            messages.push_back(box->second);
            ASSERT_EQ(platform::sendCommand(box->first, platform::kIdOk), platform::WindowError::None);
            // Waits until this box is gone or replaced by a box with another serial or process, so
            // that one box is not counted twice.
            ASSERT_TRUE(testsupport::waitUntil([&] {
                auto next = messageBox();
                return !next || next->first.serial != box->first.serial || next->first.pid != box->first.pid;
            }));
            continue;
        }
        if (!saved) {
            if (auto window = mainDialog()) {
                // The dialling setting on the switch-type page, then 저장.
                // While the program still reads the terminal its window
                // does not answer: try again.
                if (platform::setControl(*window, ControlAddress{0, kTabs}, std::to_string(kSwitchTypePage - 1)) !=
                    platform::WindowError::None)
                    continue;
                // Without a record the page's buttons are disabled: the
                // user can only press 저장.
                platform::setControl(*window, ControlAddress{kSwitchTypePage, kEnblocButton}, "1");
                // Faults for the save stage are applied just before pressing 저장, and the clock
                // restarts there.
                if (expected.stage == "save") {
                    ASSERT_NO_FATAL_FAILURE(applyFaults());
                    faultOn = Clock::now();
                }
                ASSERT_EQ(platform::postCommand(*window, kSave), platform::WindowError::None);
                saved = true;
                continue;
            }
        }
        if (program.waitForExit(20ms))
            break;
    }
    // Reaching the deadline with the program still running fails the cell.
    ASSERT_TRUE(program.waitForExit(0ms).has_value()) << "the program is still running";
    // If no message was shown, the program is taken to have given up when it exited.
    if (!gaveUpAfter)
        gaveUpAfter = Clock::now() - faultOn;

    FaultCell observed = expected;
    std::string shown;
    for (const std::string& text : messages)
        shown += (shown.empty() ? "" : " / ") + testsupport::escapeMessage(text);
    const bool recordChanged = terminal->get("record") != recordBefore;
    // Any message takes precedence over a changed record; with neither, the program simply ended.
    observed.outcome = !messages.empty() ? "message" : recordChanged ? "saved" : "ends";
    observed.message = shown.empty() ? "-" : shown;
    // A commit counted by the simulator counts as writing even when the record stayed the same.
    observed.written = recordChanged || terminal->get("commits") != "0" ? "record" : "nothing";
    observed.commands = testsupport::commandsReceived(transcript);
    EXPECT_EQ(testsupport::faultRow(observed), testsupport::faultRow(expected));
    // Prints the observed row and the time waited, so a mismatch can be compared with the table
    // cell.
    if (testsupport::faultRow(observed) != testsupport::faultRow(expected))
        std::printf("observed cell: %s\n(it gave up after %lld ms)\n", testsupport::faultRow(observed).c_str(),
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(*gaveUpAfter).count()));

    // A negative budget means the cell sets no timing. Otherwise, giving up must happen no earlier
    // than the budget and within 20 s after it.
    if (const long budget = testsupport::giveUpMilliseconds(expected); budget >= 0) {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(*gaveUpAfter).count();
        EXPECT_GE(waited, budget) << "gave up before its budget";
        EXPECT_LT(waited, budget + 20000) << "waited far past its budget";
    }
}

// Creates one test per cell of the sqbxdset row, each named by cellTestName.
INSTANTIATE_TEST_SUITE_P(Cells, SqbxdsetFaultTable, ::testing::ValuesIn(testsupport::faultCells("sqbxdset")),
                         [](const auto& cell) { return testsupport::cellTestName(cell.param); });

}  // namespace
}  // namespace lumitra::sqbxdset
