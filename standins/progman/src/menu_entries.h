#pragma once
// The groups mirrored as freedesktop menu entries: one .desktop file per
// item, whose Exec runs "progman start GROUP TITLE" in the same environment,
// so a Linux desktop's menu starts the item the way Program Manager would.

#include "groups.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumitra::progman {

struct MenuTarget {
    std::filesystem::path directory;  // where the entries go
    std::string filePrefix;           // every entry's file name starts with it
};

// The text of one item's entry.
std::string desktopEntry(const Group& group, const Item& item, const std::filesystem::path& progmanProgram,
                         const std::filesystem::path& environmentRoot);

// One argument of an Exec line, quoted and escaped for the key's value.
std::string quoteExecArgument(std::string_view argument);

// Rewrites the target's entries to match the groups: entries of items that
// are gone are removed, files of other names are left alone. The reason when
// something could not be written.
std::optional<std::string> mirrorGroups(const Groups& groups, const MenuTarget& target,
                                        const std::filesystem::path& progmanProgram,
                                        const std::filesystem::path& environmentRoot);

} // namespace lumitra::progman
