#include "lumitra/lumictl/check_command.h"

#include <algorithm>
#include <array>
#include <ostream>

#include "lumitra/footprint/probes.h"
#include "lumitra/lumictl/exit_status.h"
#include "lumitra/platform/environment.h"
#include "lumitra/qbxcheck/report.h"

namespace lumitra::lumictl {

namespace {

// The report lines that tell something is missing or incomplete.
constexpr std::array<int, 14> kTroubleIds{103, 108, 109, 110, 112, 115, 117, 119, 124, 129, 132, 135, 107, 118};
// The lines that tell the dial-up adapter and TCP/IP are there.
constexpr int kAdapterId = 105;
constexpr int kTcpIpId = 106;
constexpr int kDoneId = 136;

// False for an empty tail, so a trouble id whose report text is empty never matches a line by its
// ending.
bool endsWith(std::string_view text, std::string_view tail) {
    return !tail.empty() && text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A line is trouble when it equals one of the trouble texts exactly; only ids 107 and 118 also
// match as a suffix, so any text before them still counts.
bool isTrouble(const std::string& line) {
    return std::ranges::any_of(kTroubleIds, [&](int id) {
        const std::string_view trouble = qbxcheck::reportText(id);
        // Missing-file lines carry the file's name in front of the text.
        return line == trouble || ((id == 107 || id == 118) && endsWith(line, trouble));
    });
}

bool isModelHeading(const std::string& line) {
    for (std::size_t index = 0; index < footprint::kDriverModelCount; ++index)
        if (line == qbxcheck::modelHeading(static_cast<footprint::DriverModel>(index)))
            return true;
    return false;
}

} // namespace

// Lines are compared whole, so a line with extra text never counts as the adapter, TCP/IP or 136
// line; an empty report has no model heading and is never ready.
bool reportSaysReady(const std::vector<std::string>& lines) {
    auto has = [&](int id) { return std::ranges::find(lines, std::string(qbxcheck::reportText(id))) != lines.end(); };
    const bool anyModel = std::ranges::any_of(lines, isModelHeading);
    return anyModel && has(kAdapterId) && has(kTcpIpId) && has(kDoneId) && std::ranges::none_of(lines, isTrouble);
}

int check(const std::vector<std::string>& models, Output output) {
    // The named models only add to those found installed. An unknown name ends the command with
    // the usage status before any check runs.
    std::array<bool, footprint::kDriverModelCount> ticked = footprint::installedModels();
    for (const std::string& name : models) {
        auto found = std::ranges::find_if(footprint::kDriverFootprints, [&](const auto& footprint) {
            return platform::equalsIgnoreCase(footprint.modelName, name);
        });
        if (found == footprint::kDriverFootprints.end()) {
            output.err << "lumictl: unknown model '" << name << "' (QBX310D, QBX320D, QBX330DX, QP9000DLX, QBX150D)\n";
            return kExitUsage;
        }
        // The position in kDriverFootprints is used as the index into ticked, so both must list
        // the models in the same order.
        ticked[static_cast<std::size_t>(found - footprint::kDriverFootprints.begin())] = true;
    }
    const auto lines = qbxcheck::runChecks(ticked);
    for (const std::string& line : lines)
        output.out << line << "\n";
    const bool ready = reportSaysReady(lines);
    // The verdict goes to standard error, so standard output carries only the report lines.
    output.err << (ready ? "lumictl: ready\n" : "lumictl: not ready\n");
    return ready ? kExitOk : kExitNotReady;
}

} // namespace lumitra::lumictl
