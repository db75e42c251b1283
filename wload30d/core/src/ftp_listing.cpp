/*
 * Turns FTP directory listings, either machine-readable MLSD facts or Unix-style LIST lines, into
 * DirectoryEntry records. Each record holds a name, a directory flag and the size when it parses.
 * isPlainFileName and upperCase serve the fetch side: the first vets a server name before it
 * becomes a local file, the second lets names match regardless of case.
 */
#include "lumitra/wload30d/ftp_listing.h"

#include <charconv>

#include "lumitra/platform/environment.h"

namespace lumitra::wload30d {

namespace {

constexpr std::size_t kNameLimit = 255;

// Splits on LF, drops one trailing CR from each line and skips empty lines; a last line without an
// LF is kept.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            result.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return result;
}

// The whole text must be a decimal number that fits: "12a", "" and "-1" all give nullopt.
std::optional<std::uint64_t> number(std::string_view text) {
    std::uint64_t value = 0;
    auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (problem != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::vector<DirectoryEntry> parseMlsdListing(std::string_view listing) {
    std::vector<DirectoryEntry> entries;
    for (std::string_view line : lines(listing)) {
        // Facts, a space, the name (which may hold spaces itself).
        std::size_t space = line.find(' ');
        if (space == std::string_view::npos)
            continue;
        DirectoryEntry entry;
        entry.name = std::string(line.substr(space + 1));
        std::string_view facts = line.substr(0, space);
        // For "type=file;size=10;" both facts are read. Keys and values are case-folded, and the
        // trailing semicolon leaves nothing, so the loop ends. cdir and pdir, the current and
        // parent directory, count as directories.
        while (!facts.empty()) {
            std::size_t semicolon = facts.find(';');
            std::string_view fact = facts.substr(0, semicolon);
            std::size_t equals = fact.find('=');
            if (equals != std::string_view::npos) {
                std::string key = platform::foldCase(fact.substr(0, equals));
                std::string value = platform::foldCase(fact.substr(equals + 1));
                if (key == "type")
                    entry.directory = value == "dir" || value == "cdir" || value == "pdir";
                else if (key == "size")
                    entry.size = number(value);
            }
            if (semicolon == std::string_view::npos)
                break;
            facts.remove_prefix(semicolon + 1);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<DirectoryEntry> parseListListing(std::string_view listing) {
    std::vector<DirectoryEntry> entries;
    for (std::string_view line : lines(listing)) {
        if (line.starts_with("total "))
            continue;
        // Permissions, links, owner, group, size, month, day, time or year,
        // then the name.
        std::size_t position = 0;
        std::string_view fields[8];
        bool complete = true;
        // Each of the eight fields must be followed by a space, or the line is skipped. The name
        // is all that follows, spaces included.
        for (auto& field : fields) {
            std::size_t start = line.find_first_not_of(' ', position);
            if (start == std::string_view::npos) {
                complete = false;
                break;
            }
            std::size_t end = line.find(' ', start);
            if (end == std::string_view::npos) {
                complete = false;
                break;
            }
            field = line.substr(start, end - start);
            position = end;
        }
        if (!complete)
            continue;
        std::size_t nameStart = line.find_first_not_of(' ', position);
        if (nameStart == std::string_view::npos)
            continue;
        DirectoryEntry entry;
        entry.name = std::string(line.substr(nameStart));
        entry.directory = fields[0].starts_with('d');
        if (fields[0].starts_with('l')) {
            // A link lists as "name -> target".
            if (std::size_t arrow = entry.name.find(" -> "); arrow != std::string::npos)
                entry.name.resize(arrow);
        }
        // fields[4] is the size column; a non-number there leaves size empty.
        entry.size = number(fields[4]);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Rejects empty or over-long names, ".", "..", slashes, backslashes, control bytes and DEL, so a
// name joined to a directory names a file directly inside it.
bool isPlainFileName(std::string_view name) {
    if (name.empty() || name.size() > kNameLimit || name == "." || name == "..")
        return false;
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

// Only ASCII a to z change; every other byte is copied as it is.
std::string upperCase(std::string_view name) {
    std::string text(name);
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace lumitra::wload30d
