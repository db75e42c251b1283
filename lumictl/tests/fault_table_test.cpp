// lumictl's row of the fault table (docs/faults.tsv): for each fault of the
// terminal simulator, `lumictl config show` (the record read) or
// `lumictl config set` (the save) is run against it in a fresh environment,
// and its exit status with what it said on standard error, how long it
// waited, what the terminal received and what it stored are compared with
// the cell. A failure must leave standard output empty: results go there
// and nothing else does.
//
// `config set` is one process that reads the record and then saves, so a
// save-stage fault goes on before it starts; a fault that every answer
// carries (a delay) meets its read first.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "lumitra/testsupport/child_process.h"
#include "lumitra/testsupport/fault_table.h"
#include "lumitra/testsupport/temporary_root.h"
#include "lumictl_test_support.h"

namespace lumitra::lumictl {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::FaultCell;

// A read and a save of four exchanges, each up to its 10 s.
constexpr auto kCellDeadline = 90s;

// The command of each stage, with a change the record does not hold yet.
std::vector<std::string> commandOfStage(const std::string& stage) {
    if (stage == "start")
        return {"config", "show"};
    return {"config", "set", "dialling=enbloc"};
}

// "exits N" for a failure; "shows" and "saved" for the two commands' success.
std::string outcomeOf(int status, const std::string& stage) {
    if (status != 0)
        return "exits " + std::to_string(status);
    return stage == "start" ? "shows" : "saved";
}

// The lines on standard error without the program's "lumictl: " before each.
std::string messageOf(const std::string& err) {
    std::string text;
    std::size_t at = 0;
    while (at < err.size()) {
        std::size_t end = err.find('\n', at);
        if (end == std::string::npos)
            end = err.size();
        std::string line = err.substr(at, end - at);
        if (line.rfind("lumictl: ", 0) == 0)
            line.erase(0, 9);
        text += (text.empty() ? "" : "\n") + line;
        at = end + 1;
    }
    return text.empty() ? "-" : testsupport::escapeMessage(text);
}

class LumictlFaultTable : public ::testing::TestWithParam<FaultCell> {};

TEST_P(LumictlFaultTable, ObservedAsTheTableSays) {
    const FaultCell& expected = GetParam();
    ASSERT_TRUE(expected.stage == "start" || expected.stage == "save") << expected.stage;
    testing::installTerminal("320");
    testing::Terminal terminal = testing::startTerminal("QBX320D", "faults");
    ASSERT_NE(terminal.simulator, nullptr);
    const auto recordBefore = terminal.simulator->get("record");
    ASSERT_TRUE(recordBefore.has_value());
    for (const std::string& request : testsupport::faultRequests(expected))
        ASSERT_TRUE(testsupport::applyFaultRequest(*terminal.simulator, request)) << request;

    const Clock::time_point faultOn = Clock::now();
    testsupport::ChildProcess program("lumictl", commandOfStage(expected.stage));
    ASSERT_TRUE(program.started());
    const std::optional<int> status = program.waitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(kCellDeadline));
    const Clock::duration waited = Clock::now() - faultOn;
    program.kill();
    ASSERT_TRUE(status.has_value()) << "lumictl still running after " << kCellDeadline.count() << " s";
    const std::string out = program.standardOutput();
    const std::string err = program.standardError();

    FaultCell observed = expected;
    observed.outcome = outcomeOf(*status, expected.stage);
    observed.message = messageOf(err);
    // A hung-up terminal answers nothing, its record included; it kept the
    // record it had.
    const auto recordAfter = terminal.simulator->get("record");
    const auto commits = terminal.simulator->get("commits");
    observed.written = (recordAfter && recordAfter != recordBefore) || (commits && commits != "0") ? "record" : "nothing";
    observed.commands = testsupport::commandsReceived(terminal.transcript);
    EXPECT_EQ(testsupport::faultRow(observed), testsupport::faultRow(expected));
    if (testsupport::faultRow(observed) != testsupport::faultRow(expected))
        std::printf("observed cell: %s\n", testsupport::faultRow(observed).c_str());
    if (*status != 0) {
        EXPECT_EQ(out, "") << "a failure wrote to standard output";
    } else if (expected.stage == "start") {
        EXPECT_NE(out.find("switch-type"), std::string::npos) << out;
    }

    if (const long budget = testsupport::giveUpMilliseconds(expected); budget >= 0) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(waited).count();
        EXPECT_GE(ms, budget) << "gave up before its budget";
        EXPECT_LT(ms, budget + 20000) << "waited far past its budget";
    }
}

INSTANTIATE_TEST_SUITE_P(Cells, LumictlFaultTable, ::testing::ValuesIn(testsupport::faultCells("lumictl")),
                         [](const auto& cell) { return testsupport::cellTestName(cell.param); });

} // namespace
} // namespace lumitra::lumictl
