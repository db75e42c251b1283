/*
 * Maps a prefix directory to a Windows-style file system and back. The root comes from environment
 * variables. Drive letters are folders named drive_<letter> under it, except Z, which is the Linux
 * root. resolve walks a Windows path one component at a time, matching existing entries
 * case-insensitively. windowsPathOf turns a Linux path back into a drive path.
 * Environment::current builds one shared instance on first use and creates its folders then.
 */
#include "lumitra/platform/environment.h"

#include <cstdlib>
#include <functional>
#include <system_error>

namespace lumitra::platform {

namespace fs = std::filesystem;

namespace {

// The first non-empty choice wins: LUMITRA_ROOT as given, then XDG_DATA_HOME/lumitra, then
// HOME/.local/share/lumitra. A variable set to an empty string counts as unset.
fs::path defaultRoot() {
    if (const char* root = std::getenv("LUMITRA_ROOT"); root && *root)
        return fs::path(root);
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return fs::path(data) / "lumitra";
    const char* home = std::getenv("HOME");
    // Without a usable HOME the root becomes /tmp/.local/share/lumitra.
    return fs::path(home && *home ? home : "/tmp") / ".local" / "share" / "lumitra";
}

std::string tagOf(const fs::path& root) {
    // FNV-1a of the absolute root: stable across processes, short enough for
    // an abstract socket name.
    uint64_t hash = 14695981039346656037ull;
    // The hash runs over the path's characters, so "/a/b" and "/a/b/" would give different tags;
    // the constructor strips a trailing separator before calling this.
    for (unsigned char c : root.string()) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    static const char digits[] = "0123456789abcdef";
    std::string tag;
    // Nibbles are emitted lowest first, so a hash ending in 0x1f gives a tag starting "f1"; the
    // tag is always 16 characters.
    for (int i = 0; i < 16; ++i)
        tag += digits[(hash >> (i * 4)) & 0xF];
    return tag;
}

// Finds the entry of directory that matches name case-insensitively; an exact
// match wins.
std::optional<fs::path> findEntryIgnoreCase(const fs::path& directory, const std::string& name) {
    std::error_code ec;
    // The exact spelling is tried first, which avoids scanning the directory when the name already
    // matches.
    if (fs::exists(directory / name, ec))
        return directory / name;
    // A directory that cannot be opened or read sets ec and ends the loop, so it reports no match
    // rather than failing.
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        if (equalsIgnoreCase(it->path().filename().string(), name))
            return it->path();
    }
    return std::nullopt;
}

} // namespace

// Only ASCII A to Z are lowered; other bytes, including UTF-8 sequences, are left as they are.
std::string foldCase(std::string_view text) {
    std::string folded(text);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // Strings of different byte lengths never match, so no folding work is done for them.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

const Environment& Environment::current() {
    // A function-local static is initialised once, even with concurrent first callers, so the
    // folders are created only on the first call.
    static const Environment environment = [] {
        Environment env(defaultRoot());
        env.ensureCreated();
        return env;
    }();
    return environment;
}

Environment::Environment(fs::path root) {
    std::error_code ec;
    fs::path absolute = fs::absolute(root, ec);
    // If the path cannot be made absolute, the given path is normalised as it is.
    root_ = (ec ? root : absolute).lexically_normal();
    // This turns "/x/root/" into "/x/root", so the tag and the lexically_relative comparisons in
    // windowsPathOf see one form.
    if (root_.has_filename() == false && root_.has_parent_path())
        root_ = root_.parent_path();
    tag_ = tagOf(root_);
}

void Environment::ensureCreated() const {
    std::error_code ec;
    // Failures are ignored here; a missing folder shows up later when it is used.
    for (const char* folder : {"drive_c/WINDOWS/SYSTEM", "drive_c/WINDOWS/INF", "dosdevices", "run"})
        fs::create_directories(root_ / folder, ec);
}

std::optional<fs::path> Environment::resolve(std::string_view windowsPath) const {
    // Anything without a drive letter and colon, such as "\foo" or "C", is refused.
    if (windowsPath.size() < 2 || windowsPath[1] != ':')
        return std::nullopt;
    char drive = windowsPath[0];
    if (drive >= 'A' && drive <= 'Z')
        drive = static_cast<char>(drive - 'A' + 'a');
    if (drive < 'a' || drive > 'z')
        return std::nullopt;

    // Z: maps to the Linux root; every other letter maps to root_/drive_<letter>, whether or not
    // that folder exists.
    fs::path current = drive == 'z' ? fs::path("/") : root_ / (std::string("drive_") + drive);
    std::string_view rest = windowsPath.substr(2);
    size_t start = 0;
    bool exists = true;
    // Using <= lets the final component after the last separator be read. An empty rest reads one
    // empty component and stops.
    while (start <= rest.size()) {
        size_t end = rest.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = rest.size();
        std::string component(rest.substr(start, end - start));
        start = end + 1;
        if (component.empty() || component == ".")
            continue;
        if (component == "..") {
            // Never climb above the drive.
            fs::path driveRoot = drive == 'z' ? fs::path("/") : root_ / (std::string("drive_") + drive);
            if (current != driveRoot)
                current = current.parent_path();
            continue;
        }
        // While everything so far exists, each component takes the on-disk spelling, so
        // C:\windows\system becomes drive_c/WINDOWS/SYSTEM. After the first miss, the rest is
        // appended as given.
        if (exists) {
            if (auto found = findEntryIgnoreCase(current, component)) {
                current = *found;
                continue;
            }
            exists = false;
        }
        current /= component;
    }
    return current;
}

std::string Environment::windowsPathOf(const fs::path& linuxPath) const {
    std::error_code ec;
    fs::path absolute = fs::absolute(linuxPath, ec).lexically_normal();
    auto toBackslashes = [](std::string text) {
        for (char& c : text)
            if (c == '/')
                c = '\\';
        return text;
    };
    fs::path relative = absolute.lexically_relative(root_);
    // lexically_relative starts with ".." for a path outside the root, and gives an empty path
    // when no relation exists; both fall through to Z:.
    if (!relative.empty() && *relative.begin() != "..") {
        std::string first = relative.begin()->string();
        if (first.size() == 7 && first.rfind("drive_", 0) == 0) {
            // The letter comes from the folder name, so root_/drive_c/a/b becomes "C:\a\b".
            char letter = static_cast<char>(first[6] - 'a' + 'A');
            fs::path inside = absolute.lexically_relative(root_ / first);
            // The drive folder itself gives "." and becomes "C:\".
            std::string rest = inside == "." ? "" : inside.string();
            return std::string(1, letter) + ":\\" + toBackslashes(rest);
        }
    }
    return "Z:" + toBackslashes(absolute.string());
}

} // namespace lumitra::platform
