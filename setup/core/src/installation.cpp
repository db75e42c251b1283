/*
 * Holds the installer's fixed tables and the small text computations around them. It validates the
 * typed install directory, joins Windows paths with a single backslash, cuts a module path to its
 * directory, and turns the copied-file count into the progress percentage and bar width. The
 * percentage and the width are both computed from kFileTable's size.
 */
#include "lumitra/setup/installation.h"

#include "lumitra/facts/files.h"

#include <vector>

namespace lumitra::setup {

const std::array<std::string_view, 6> kFileTable = {
    facts::kDriverRemoverProgram, facts::kCheckerProgram, facts::kUpgradeProgram,
    facts::kLoad3x0dLoader,       facts::kRompushLoader,  kReadMeFile,
};

namespace {

// Both progress figures divide by this count, so a file added to or removed from kFileTable
// changes every step of the bar.
constexpr int kFileCount = static_cast<int>(kFileTable.size());

// Only the bytes a to z change. Multibyte characters such as Hangul are left byte for byte as
// typed.
std::string upperCased(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// Whether the path's ".." components would climb above its drive's root.
bool climbsAboveDrive(std::string_view path) {
    // The caller has already checked the drive prefix, so substr(2) skips "X:". Depth counts named
    // components: for C:\A\..\.. the steps are 1, 0, then -1, which returns true. Empty components
    // and "." are skipped, so C:\\A counts as depth 1.
    int depth = 0;
    std::string_view rest = path.substr(2);
    while (!rest.empty()) {
        size_t end = rest.find_first_of("\\/");
        std::string_view component = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (component.empty() || component == ".")
            continue;
        if (component == "..") {
            if (--depth < 0)
                return true;
        } else {
            ++depth;
        }
    }
    return false;
}

} // namespace

std::optional<std::string> checkInstallDirectory(std::string_view text) {
    std::string path = upperCased(text);
    // The text needs at least a letter and a colon. "C", ":\TOOLS", "1:\TOOLS" and UNC paths are
    // all refused.
    if (path.size() < 2 || path[0] < 'A' || path[0] > 'Z' || path[1] != ':')
        return std::nullopt;
    if (path[0] == 'Z' || climbsAboveDrive(path))
        return std::nullopt;
    if (path.ends_with('\\'))
        path.pop_back();
    return path;
}

std::string joinPath(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (!path.ends_with('\\'))
        path += '\\';
    path += name;
    return path;
}

std::string directoryOfModule(std::string_view modulePath) {
    size_t backslash = modulePath.rfind('\\');
    return std::string(backslash == std::string_view::npos ? modulePath : modulePath.substr(0, backslash));
}

int percentageOf(int copiedFiles) {
    // Integer division truncates, so the percentages run 0, 16, 33, 50, 66, 83 and 100 for 0 to 6
    // files.
    return copiedFiles * 100 / kFileCount;
}

int filledWidthOf(int copiedFiles) {
    // The product is taken before dividing so no fraction is lost. For example, 3 * 268 / 6 = 134
    // pixels.
    return copiedFiles * ProgressBar::kInnerWidth / kFileCount;
}

std::string percentageText(int copiedFiles) {
    return std::to_string(percentageOf(copiedFiles)) + "%";
}

} // namespace lumitra::setup
