#pragma once
// Runs the built lumienv as a process in a given environment and collects
// what it printed.

#include "lumitra/testsupport/child_process.h"

#include <filesystem>
#include <string>
#include <vector>

using LumienvResult = lumitra::testsupport::RunResult;

// Runs lumienv with LUMITRA_ROOT set to `root`; what it prints goes to files
// of the test process's environment, not into `root`, which may not exist yet.
LumienvResult runLumienv(const std::filesystem::path& root, const std::vector<std::string>& args);
