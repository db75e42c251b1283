#pragma once
// The installation checker's report: the general lines about Windows and
// dial-up networking, then, for each ticked model, what of its driver
// footprint is there. Plain C++; the dialog only shows the lines.

#include "lumitra/footprint/locations.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace lumitra::qbxcheck {

using footprint::DriverModel;
using footprint::kDriverModelCount;

// The report texts by their string-table ids.
std::string_view reportText(int id);

// The heading of a model's part of the report: "Lumitra QBX310D...".
std::string modelHeading(DriverModel model);

// A missing file's line: the name immediately followed by the text of
// missingTextId (107 or 118).
std::string missingFileLine(std::string_view name, int missingTextId);

// The general checks: the start line, Windows, dial-up adapter, TCP/IP, the
// dial-up networking files and the advice when something is missing.
std::vector<std::string> generalLines();

// One model's checks, without its heading.
std::vector<std::string> modelLines(DriverModel model);

// The whole report for the ticked models (indexed in the footprint table's
// order), ending with "완료...".
std::vector<std::string> runChecks(const std::array<bool, kDriverModelCount>& ticked);

} // namespace lumitra::qbxcheck
