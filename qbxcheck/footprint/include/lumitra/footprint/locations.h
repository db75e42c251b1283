#pragma once
// Where a driver installation's files live: the Windows system directory and
// the Windows inf directory of the environment, and the folders that hold the
// INF copies Windows makes of a driver's INF file.

#include "lumitra/facts/driver_footprint.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumitra::footprint {

using facts::DriverFootprint;
using facts::DriverModel;
using facts::kDriverFootprints;
using facts::kDriverModelCount;

enum class Folder { System, Inf };

// A file of the footprint and the folder it lives in.
struct FootprintFile {
    Folder folder = Folder::System;
    std::string_view name;
};

// The directories as the programs fetch them.
std::string systemDirectory();
std::string windowsDirectory();

// "%s\%s" with the system directory, or "%s\inf\%s" with the Windows
// directory.
std::string windowsPathOf(const FootprintFile& file);

// The INF copies Windows makes: "%s\inf\oem*.inf" and "%s\inf\other\*.inf"
// with the Windows directory. The files that match one pattern, by name,
// matched as Windows matches them (case does not matter).
inline constexpr size_t kInfCopyPatternCount = 2;
std::vector<std::filesystem::path> infCopies(size_t pattern);

// Whether the file of the environment exists as an entry (a link counts,
// whatever it points to).
bool entryExists(const std::filesystem::path& path);

// Whether a file lies in a folder of one of the environment's drives (not
// Z:, which is the host's own file system), with every link in its folder
// path followed. The entry itself is not followed.
bool insideEnvironmentDrives(const std::filesystem::path& path);

} // namespace lumitra::footprint
