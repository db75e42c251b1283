#pragma once
// What the installer installs and where: the install directory text and its
// check, the file table, Windows path joining and the progress figures.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace lumitra::setup {

inline constexpr std::string_view kDefaultInstallDirectory = "C:\\SQBXISDN";
// The install directory edit takes at most this many characters.
inline constexpr int kInstallDirectoryLimit = 68;

// The six files, in copy order; each is read from the source directory and
// written to the install directory under the same name.
inline constexpr std::string_view kReadMeFile = "README.TXT";
extern const std::array<std::string_view, 6> kFileTable;

// The install directory the user confirmed: upper-cased (ASCII letters) and
// without one trailing backslash. Nothing (the dialog beeps and stays) when
// the text does not begin with a drive letter and a colon, names the drive Z:
// (the host's file system, outside the environment), or climbs with ".."
// above its drive.
std::optional<std::string> checkInstallDirectory(std::string_view text);

// The directory, a backslash unless it already ends with one, then the name.
std::string joinPath(std::string_view directory, std::string_view name);

// The directory of a program file: its full path cut at the last backslash.
std::string directoryOfModule(std::string_view modulePath);

// The copied-file count shown as a percentage, and the painted bar.
struct ProgressBar {
    static constexpr int kLeft = 40;
    static constexpr int kTop = 100;
    static constexpr int kRight = 310;
    static constexpr int kBottom = 125;
    static constexpr int kInnerWidth = kRight - kLeft - 2;   // 268
    static constexpr int kInnerHeight = kBottom - kTop - 2;  // 23
};
int percentageOf(int copiedFiles);
int filledWidthOf(int copiedFiles);
// "50%".
std::string percentageText(int copiedFiles);

} // namespace lumitra::setup
