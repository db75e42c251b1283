#pragma once
// The environment: one directory that stands for the PC as the programs see
// it. Drives live below it (drive_c/, drive_d/ ...), serial ports are links in
// dosdevices/, the registry store is registry.db, and run/ holds what only
// lives while programs run (published windows, single-instance claims).
//
// LUMITRA_ROOT names the root; without it the root is
// $XDG_DATA_HOME/lumitra (or ~/.local/share/lumitra). A missing root is
// created, with its standard folders, on first use.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumitra::platform {

class Environment {
public:
    // The environment of this process, created on first use.
    static const Environment& current();

    // An environment at an explicit root (used by tools and tests).
    explicit Environment(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path registryFile() const { return root_ / "registry.db"; }
    std::filesystem::path dosDevices() const { return root_ / "dosdevices"; }
    std::filesystem::path runDirectory() const { return root_ / "run"; }

    // A short stable tag of this root, used to name per-environment sockets.
    const std::string& tag() const { return tag_; }

    // Creates the root and its standard folders (drive_c, C:\WINDOWS,
    // C:\WINDOWS\SYSTEM, C:\WINDOWS\INF, dosdevices, run). Idempotent.
    void ensureCreated() const;

    // Maps a Windows path ("C:\\SQBXISDN\\WLOAD30D.EXE", "c:/x", "Z:\\usr\\bin")
    // to a Linux path. Each existing component is matched case-insensitively;
    // components that do not exist yet keep their spelling. Returns nothing for
    // a path that is not absolute with a drive letter.
    std::optional<std::filesystem::path> resolve(std::string_view windowsPath) const;

    // The Windows path of a Linux path: below drive_x/ it is "X:\...",
    // anything else is on Z:.
    std::string windowsPathOf(const std::filesystem::path& linuxPath) const;

private:
    std::filesystem::path root_;
    std::string tag_;
};

// The well-known Windows folders.
inline constexpr std::string_view kWindowsDirectory = "C:\\WINDOWS";
inline constexpr std::string_view kSystemDirectory = "C:\\WINDOWS\\SYSTEM";
inline constexpr std::string_view kInfDirectory = "C:\\WINDOWS\\INF";

// ASCII-only case folding, the way Windows compares names of keys, values,
// files and titles for the characters these programs use.
std::string foldCase(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);

} // namespace lumitra::platform
