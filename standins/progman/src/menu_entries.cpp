/*
 * Mirrors groups as freedesktop .desktop files. desktopEntry builds one item's text, whose Exec
 * line runs env with LUMITRA_ROOT set and then progman start with the group name and item title,
 * each argument passed through quoteExecArgument. mirrorGroups writes one file per item, named by
 * the group's and item's positions, through a hidden temporary file renamed into place, then
 * deletes files carrying the target's prefix that this pass did not write.
 */
#include "menu_entries.h"

#include <fstream>
#include <set>

namespace lumitra::progman {

namespace fs = std::filesystem;

namespace {

// A string value of a desktop entry key: backslash and line ends escaped.
std::string escapeValue(std::string_view text) {
    // Only backslash, LF, tab and CR change, e.g. a title a\b becomes a\\b; every other byte
    // passes as is.
    std::string escaped;
    for (char c : text) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\t')
            escaped += "\\t";
        else if (c == '\r')
            escaped += "\\r";
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

std::string quoteExecArgument(std::string_view argument) {
    // Inside double quotes, '"', '`', '$' and '\' take a backslash; '%' is
    // doubled as field codes start with it. The whole line is then a string
    // value, which escapes each backslash once more.
    std::string quoted = "\"";
    // Two layers: C:\A becomes "C:\\A" inside quotes, then escapeValue doubles each backslash to
    // "C:\\\\A"; 50% becomes "50%%".
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return escapeValue(quoted);
}

std::string desktopEntry(const Group& group, const Item& item, const fs::path& progmanProgram,
                         const fs::path& environmentRoot) {
    std::string entry = "[Desktop Entry]\n";
    entry += "Type=Application\n";
    entry += "Name=" + escapeValue(item.title) + "\n";
    entry += "Comment=" + escapeValue(group.name) + "\n";
    // Setting LUMITRA_ROOT through env makes the started progman read this same environment's
    // groups.txt.
    entry += "Exec=env " + quoteExecArgument("LUMITRA_ROOT=" + environmentRoot.string()) + " " +
             quoteExecArgument(progmanProgram.string()) + " start " + quoteExecArgument(group.name) + " " +
             quoteExecArgument(item.title) + "\n";
    entry += "Terminal=false\n";
    entry += "Categories=Utility;\n";
    entry += "X-Lumitra-Group=" + escapeValue(group.name) + "\n";
    entry += "X-Lumitra-CommandLine=" + escapeValue(item.commandLine) + "\n";
    return entry;
}

std::optional<std::string> mirrorGroups(const Groups& groups, const MenuTarget& target,
                                        const fs::path& progmanProgram, const fs::path& environmentRoot) {
    std::error_code error;
    fs::create_directories(target.directory, error);
    if (error)
        return "cannot create " + target.directory.string() + ": " + error.message();
    std::set<std::string> written;
    for (size_t g = 0; g < groups.groups.size(); ++g) {
        const Group& group = groups.groups[g];
        for (size_t i = 0; i < group.items.size(); ++i) {
            // Names follow positions: item 3 of group 2 is PREFIX2-3.desktop, so deleting an item
            // renumbers later files, and every pass rewrites them all.
            std::string name = target.filePrefix + std::to_string(g + 1) + "-" + std::to_string(i + 1) + ".desktop";
            fs::path path = target.directory / name;
            // The temporary name starts with "." and ends in ".tmp", so the prefix check in the
            // cleanup loop never matches it.
            fs::path temporary = target.directory / ("." + name + ".tmp");
            {
                std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
                out << desktopEntry(group, group.items[i], progmanProgram, environmentRoot);
                // A failure returns at once: entries already renamed stay, and stale ones are not
                // removed in that pass.
                if (!out.flush())
                    return "cannot write " + temporary.string();
            }
            fs::rename(temporary, path, error);
            if (error)
                return "cannot write " + path.string() + ": " + error.message();
            written.insert(name);
        }
    }
    // With the error_code overloads, a directory that cannot be read yields no entries, and
    // removal errors are not reported.
    for (const auto& entry : fs::directory_iterator(target.directory, error)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with(target.filePrefix) && name.ends_with(".desktop") && !written.count(name))
            fs::remove(entry.path(), error);
    }
    return std::nullopt;
}

} // namespace lumitra::progman
