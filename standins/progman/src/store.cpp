/*
 * Keeps the groups as a tab-separated text file and appends one line per execute to a log.
 * formatGroups writes a "current" line and then, for each group, a "group" line followed by its
 * "item" lines. parseGroups reads that back, attaching each item to the group line before it, and
 * rejects any other line shape with its line number. loadGroups and saveGroups wrap the two with
 * file access, and saving goes through a temporary file that is renamed over the old one.
 */
#include "store.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace lumitra::progman {

namespace fs = std::filesystem;

namespace {

// Splits on every tab and keeps empty fields: "a\t\tb" gives "a", "", "b". There is always at
// least one field, which parseGroups relies on when it reads fields[0].
std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

// Accepts only a whole decimal number that fits in unsigned: "3" gives 3, while "", "3x", "-1" and
// an overflowing value give nothing.
std::optional<unsigned> number(std::string_view text) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Writes to path plus ".tmp", flushes it to disk, then renames it over path, so a reader sees
// either the old file or the whole new one. A partial write is continued with the rest. Any write,
// fsync, close or rename failure removes the temporary file and returns false, leaving path
// untouched.
bool writeWhole(const fs::path& path, const std::string& text) {
    fs::path temporary = path;
    temporary += ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::string_view rest = text;
    bool ok = true;
    while (ok && !rest.empty()) {
        ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written <= 0)
            ok = false;
        else
            rest.remove_prefix(static_cast<size_t>(written));
    }
    // fsync and close run even after a failed write so the descriptor is always closed, and ok
    // keeps any earlier failure.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

Paths::Paths(const fs::path& environmentRoot)
    : directory(environmentRoot / "progman"),
      groupsFile(directory / "groups.txt"),
      logFile(directory / "progman.log"),
      applications(directory / "applications") {}

std::string formatGroups(const Groups& groups) {
    std::ostringstream out;
    // No current group is written as "-", which parseGroups maps back to nothing.
    out << "current\t" << (groups.current ? std::to_string(*groups.current) : "-") << "\n";
    for (const Group& group : groups.groups) {
        out << "group\t" << group.name << "\t" << group.groupFile << "\n";
        for (const Item& item : group.items)
            out << "item\t" << item.title << "\t" << item.commandLine << "\t" << item.iconPath << "\t"
                << item.iconIndex << "\n";
    }
    return out.str();
}

std::variant<Groups, StoreError> parseGroups(std::string_view text) {
    Groups groups;
    int lineNumber = 0;
    std::optional<size_t> current;
    auto damaged = [&](const char* what) {
        return StoreError{"line " + std::to_string(lineNumber) + ": " + what};
    };
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is still read: end is npos then, and the whole rest is
        // consumed.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        // Blank lines, including the one after the final newline, are skipped but still counted,
        // so error line numbers match the file.
        if (line.empty())
            continue;
        auto fields = splitTabs(line);
        // Each line kind needs an exact field count: current has 2, group has 3 with a non-empty
        // name, and item has 5 and may only follow some group line.
        if (fields[0] == "current" && fields.size() == 2) {
            if (fields[1] != "-") {
                current = number(fields[1]);
                if (!current)
                    return damaged("bad current group");
            }
        } else if (fields[0] == "group" && fields.size() == 3 && !fields[1].empty()) {
            groups.groups.push_back({std::string(fields[1]), std::string(fields[2]), {}});
        } else if (fields[0] == "item" && fields.size() == 5 && !groups.groups.empty()) {
            auto index = number(fields[4]);
            if (!index)
                return damaged("bad icon index");
            groups.groups.back().items.push_back(
                {std::string(fields[1]), std::string(fields[2]), std::string(fields[3]), *index});
        } else {
            return damaged("not a group or item");
        }
    }
    // The current index can only be checked once all groups are read, because the current line
    // comes first: "current\t5" with fewer than six groups is damage.
    if (current && *current >= groups.groups.size())
        return StoreError{"the current group does not exist"};
    groups.current = current;
    return groups;
}

std::variant<Groups, StoreError> loadGroups(const Paths& paths) {
    std::error_code error;
    // A missing file, or one whose existence cannot be checked, counts as nothing saved yet and
    // gives empty groups.
    if (!fs::exists(paths.groupsFile, error))
        return Groups{};
    std::ifstream in(paths.groupsFile, std::ios::binary);
    if (!in)
        return StoreError{"cannot read " + paths.groupsFile.string()};
    std::ostringstream text;
    text << in.rdbuf();
    auto parsed = parseGroups(text.str());
    // Puts the file path before the line-numbered reason so a report names the damaged file.
    if (auto* damaged = std::get_if<StoreError>(&parsed))
        damaged->reason = paths.groupsFile.string() + ": " + damaged->reason;
    return parsed;
}

std::optional<StoreError> saveGroups(const Paths& paths, const Groups& groups) {
    std::error_code error;
    // Directory creation errors are ignored here; if the directory is still missing, the write
    // fails and that is what gets reported.
    fs::create_directories(paths.directory, error);
    if (!writeWhole(paths.groupsFile, formatGroups(groups)))
        return StoreError{"cannot write " + paths.groupsFile.string()};
    return std::nullopt;
}

std::string logLine(std::string_view data, Outcome outcome, std::string_view reason) {
    // Trailing NUL bytes are dropped, so "[ExitProgman(1)]\0" is logged as "[ExitProgman(1)]".
    while (!data.empty() && data.back() == '\0')
        data.remove_suffix(1);
    std::string line = outcome == Outcome::Done ? "done" : outcome == Outcome::Failed ? "failed" : "refused";
    line += '\t';
    for (char c : data) {
        auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x20 and DEL become \xNN, so a newline becomes \x0A. Bytes of 0x80 and above
        // pass through unchanged, so UTF-8 text stays readable.
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            line += escaped;
        } else {
            line += c;
        }
    }
    if (!reason.empty()) {
        line += '\t';
        line += reason;
    }
    line += '\n';
    return line;
}

void logExecute(const Paths& paths, std::string_view data, Outcome outcome, std::string_view reason) {
    std::error_code error;
    fs::create_directories(paths.directory, error);
    std::string line = logLine(data, outcome, reason);
    // One write of the whole line to a file opened for appending, so lines of
    // a stand-in and a reader never interleave.
    int fd = ::open(paths.logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // Logging never fails the execute: a log that cannot be opened is skipped silently.
    if (fd < 0)
        return;
    ssize_t written = ::write(fd, line.data(), line.size());
    (void)written;  // a log that cannot be written loses a line, nothing else
    ::close(fd);
}

} // namespace lumitra::progman
