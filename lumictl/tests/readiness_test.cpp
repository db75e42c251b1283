// When the checker's report tells a PC ready for the terminal.

#include <gtest/gtest.h>

#include "lumitra/lumictl/check_command.h"
#include "lumitra/qbxcheck/report.h"

namespace lumitra::lumictl {
namespace {

// Wraps the checker's report text for an id in a std::string, so report lines can be joined with +
// and compared.
std::string text(int id) { return std::string(qbxcheck::reportText(id)); }

// A report that must count as ready: four report texts, a line starting with the model name, three
// more texts, and text(136) as the last line.
std::vector<std::string> readyReport() {
    return {text(104), text(102), text(105), text(106), "Lumitra QBX320D...", text(122), text(123), text(114),
            text(136)};
}

TEST(LumictlReadiness, ACompleteReportIsReady) { EXPECT_TRUE(reportSaysReady(readyReport())); }

TEST(LumictlReadiness, AnyTroubleLineOrNoModelIsNotReady) {
    const std::vector<std::string> trouble{text(108), text(115), text(117), text(119), text(124),
                                           "XQBXBACP.EXE" + text(118), "RNANP.DLL" + text(107)};
    for (const std::string& line : trouble) {
        auto report = readyReport();
        // Each trouble line goes in just before the last line, so the rest of the report stays as
        // in the ready one.
        report.insert(report.end() - 1, line);
        EXPECT_FALSE(reportSaysReady(report)) << line;
    }
    EXPECT_FALSE(reportSaysReady({text(104), text(102), text(105), text(106), text(136)}));
    auto withoutTcpIp = readyReport();
    // Drops only text(106), the fourth line; the model line stays.
    withoutTcpIp.erase(withoutTcpIp.begin() + 3);
    EXPECT_FALSE(reportSaysReady(withoutTcpIp));
}

} // namespace
} // namespace lumitra::lumictl
