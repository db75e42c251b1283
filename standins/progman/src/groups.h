#pragma once
// Program Manager's groups and items, and what each command does to them.
// Names and titles compare case-insensitively (ASCII), as the shell does.
// AddItem, DeleteItem and ReplaceItem work on the current group: the one
// last created or shown.

#include "commands.h"

#include <optional>
#include <string>
#include <vector>

namespace lumitra::progman {

struct Item {
    std::string title;
    std::string commandLine;
    std::string iconPath;
    unsigned iconIndex = 0;
    bool operator==(const Item&) const = default;
};

struct Group {
    std::string name;
    std::string groupFile;
    std::vector<Item> items;
    bool operator==(const Group&) const = default;
};

struct Groups {
    std::vector<Group> groups;
    std::optional<size_t> current;  // index into groups
    // Where the next AddItem lands after a ReplaceItem (index into the
    // current group's items).
    std::optional<size_t> replacePosition;

    const Group* find(std::string_view name) const;
    bool operator==(const Groups&) const = default;
};

// Carries out one command; the reason when it cannot be carried out (no such
// group, no current group, no such item). A failed command changes nothing.
std::optional<std::string> carryOut(Groups& groups, const Command& command);

// Carries out every command, or none: on the first failure the groups are
// left as they were and its reason is returned.
std::optional<std::string> carryOutAll(Groups& groups, const std::vector<Command>& commands);

} // namespace lumitra::progman
