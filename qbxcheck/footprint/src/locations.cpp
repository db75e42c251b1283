/*
 * Turns footprint file entries into Windows paths under the fixed system and Windows directories,
 * and lists INF copies by scanning the inf folders of the current Environment once resolved to
 * host paths. Windows text is built first and resolved afterwards. The deletion code then uses
 * entryExists and insideEnvironmentDrives to judge a host path before it removes anything.
 */
#include "lumitra/footprint/locations.h"

#include "lumitra/platform/environment.h"

#include <algorithm>
#include <system_error>

namespace lumitra::footprint {

namespace fs = std::filesystem;
using platform::Environment;

namespace {

struct CopyPattern {
    std::string_view folder;  // below the Windows directory
    std::string_view prefix;  // the name starts with it (case ignored)
};
// Pattern 0 is oem*.inf in the inf folder. Pattern 1 is any *.inf in inf\other, where the empty
// prefix lets every name start through.
constexpr CopyPattern kCopyPatterns[kInfCopyPatternCount] = {{"\\inf", "oem"}, {"\\inf\\other", ""}};
constexpr std::string_view kInfSuffix = ".inf";

bool matchesPattern(const std::string& name, const CopyPattern& pattern) {
    // The name is folded before comparing. So with the lowercase pattern texts, "OEM1.INF" is
    // treated the same as "oem1.inf". The size test makes the name hold prefix and suffix in full,
    // without sharing characters.
    const std::string folded = platform::foldCase(name);
    return folded.size() >= pattern.prefix.size() + kInfSuffix.size() && folded.starts_with(pattern.prefix) &&
           folded.ends_with(kInfSuffix);
}

} // namespace

std::string systemDirectory() {
    return std::string(platform::kSystemDirectory);
}

std::string windowsDirectory() {
    return std::string(platform::kWindowsDirectory);
}

std::string windowsPathOf(const FootprintFile& file) {
    if (file.folder == Folder::Inf)
        return windowsDirectory() + "\\inf\\" + std::string(file.name);
    return systemDirectory() + "\\" + std::string(file.name);
}

std::vector<fs::path> infCopies(size_t pattern) {
    std::vector<fs::path> found;
    if (pattern >= kInfCopyPatternCount)
        return found;
    const CopyPattern& copy = kCopyPatterns[pattern];
    auto folder = Environment::current().resolve(windowsDirectory() + std::string(copy.folder));
    if (!folder)
        return found;
    std::error_code ec;
    // An error on opening or on stepping ends the listing early and keeps what was already found.
    for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec))
        if (matchesPattern(it->path().filename().string(), copy))
            found.push_back(it->path());
    // Sorting by path fixes the order, so the deletion walk and the mention counts do not depend
    // on directory order.
    std::sort(found.begin(), found.end());
    return found;
}

bool entryExists(const fs::path& path) {
    std::error_code ec;
    // symlink_status does not follow the entry, so a dangling link still counts. An error yields a
    // status that reports not existing.
    return fs::exists(fs::symlink_status(path, ec));
}

bool insideEnvironmentDrives(const fs::path& path) {
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(Environment::current().root(), ec);
    if (ec)
        return false;
    // Only the folder is canonicalized, following every link in it. The filename is kept as given,
    // and an empty name, "." or ".." is refused because it would name the folder or its parent.
    const fs::path folder = fs::weakly_canonical(path.parent_path(), ec);
    if (ec || path.filename().empty() || path.filename() == "." || path.filename() == "..")
        return false;
    // A folder outside the root gives a relative path starting with "..". The root itself gives
    // "." and fails the drive test below.
    const fs::path relative = folder.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..")
        return false;
    // For root/drive_c/windows/system/x.vxd the first component is drive_c and passes; drive_z
    // fails.
    const std::string drive = relative.begin()->string();
    // drive_a .. drive_y; Z: is the host's own root and never part of the PC.
    return drive.size() == 7 && drive.starts_with("drive_") && drive[6] >= 'a' && drive[6] <= 'y';
}

} // namespace lumitra::footprint
