#pragma once
// Reading what a program under test wrote: its logs, traces and records.

#include <filesystem>
#include <string>
#include <vector>

namespace lumitra::testsupport {

// The whole file, or "" when it cannot be read.
std::string fileText(const std::filesystem::path& path);
// The file's lines without their line ends; none when it cannot be read.
std::vector<std::string> fileLines(const std::filesystem::path& path);

} // namespace lumitra::testsupport
