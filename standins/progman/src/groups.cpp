/*
 * Carries out parsed commands on an in-memory Groups value. Applier is a visitor with one operator
 * per command alternative, each returning a failure reason or nullopt; carryOut and carryOutAll
 * run it on a copy and assign the copy back only on success, so the caller's groups stay untouched
 * on failure. Item commands act on the group at current, which CreateGroup and ShowGroup set.
 * replacePosition is set only by ReplaceItem and makes the next AddItem land where the replaced
 * item was; every other successful command except ReloadGroup and ExitProgman clears it.
 */
#include "groups.h"

#include "lumitra/platform/environment.h"

#include <algorithm>

namespace lumitra::progman {

namespace {

using platform::equalsIgnoreCase;

// First match wins; CreateGroup reuses a matching group, so its own names stay unique.
std::optional<size_t> indexOfGroup(const Groups& groups, std::string_view name) {
    for (size_t i = 0; i < groups.groups.size(); ++i)
        if (equalsIgnoreCase(groups.groups[i].name, name))
            return i;
    return std::nullopt;
}

// AddItem does not check titles, so duplicates can exist; DeleteItem and ReplaceItem then act on
// the first.
std::optional<size_t> indexOfItem(const Group& group, std::string_view title) {
    for (size_t i = 0; i < group.items.size(); ++i)
        if (equalsIgnoreCase(group.items[i].title, title))
            return i;
    return std::nullopt;
}

// The title of an item added without one: its program's file name without
// directory and extension.
std::string defaultTitle(std::string_view commandLine) {
    // "C:\WIN\NOTEPAD.EXE a.txt" cuts to "C:\WIN\NOTEPAD.EXE", then to "NOTEPAD.EXE" after the
    // last separator, then to "NOTEPAD"; dot > 0 keeps a name like ".profile" whole.
    std::string_view program = commandLine.substr(0, commandLine.find(' '));
    size_t slash = program.find_last_of("\\/:");
    if (slash != std::string_view::npos)
        program.remove_prefix(slash + 1);
    if (size_t dot = program.rfind('.'); dot != std::string_view::npos && dot > 0)
        program = program.substr(0, dot);
    return std::string(program);
}

struct Applier {
    // Refers to the working copy made by carryOut or carryOutAll, never to the caller's groups
    // directly.
    Groups& g;

    std::optional<std::string> operator()(const CreateGroup& c) const {
        // An existing group is made current, as the shell activates it.
        if (auto index = indexOfGroup(g, c.name)) {
            g.current = index;
        } else {
            g.groups.push_back({c.name, c.groupFile, {}});
            g.current = g.groups.size() - 1;
        }
        g.replacePosition.reset();
        return std::nullopt;
    }
    std::optional<std::string> operator()(const DeleteGroup& c) const {
        auto index = indexOfGroup(g, c.name);
        if (!index)
            return "no group " + c.name;
        g.groups.erase(g.groups.begin() + static_cast<std::ptrdiff_t>(*index));
        // Indices after the removed group shift down: with current 3, deleting group 1 makes
        // current 2; deleting the current group leaves none, so item commands fail until another
        // CreateGroup or ShowGroup.
        if (g.current == index)
            g.current.reset();
        else if (g.current && *g.current > *index)
            --*g.current;
        g.replacePosition.reset();
        return std::nullopt;
    }
    std::optional<std::string> operator()(const ShowGroup& c) const {
        auto index = indexOfGroup(g, c.name);
        if (!index)
            return "no group " + c.name;
        g.current = index;
        g.replacePosition.reset();
        return std::nullopt;
    }
    std::optional<std::string> operator()(const ReloadGroup& c) const {
        // Only checks that the group exists; nothing changes.
        if (!indexOfGroup(g, c.name))
            return "no group " + c.name;
        return std::nullopt;
    }
    std::optional<std::string> operator()(const AddItem& c) const {
        if (!g.current)
            return std::string("no current group");
        Group& group = g.groups[*g.current];
        Item item{c.title.empty() ? defaultTitle(c.commandLine) : c.title, c.commandLine, c.iconPath, c.iconIndex};
        // With no pending replace this appends; the min bounds the position by the current item
        // count.
        size_t position = std::min(g.replacePosition.value_or(group.items.size()), group.items.size());
        group.items.insert(group.items.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
        g.replacePosition.reset();
        return std::nullopt;
    }
    std::optional<std::string> operator()(const DeleteItem& c) const {
        if (!g.current)
            return std::string("no current group");
        Group& group = g.groups[*g.current];
        auto index = indexOfItem(group, c.title);
        if (!index)
            return "no item " + c.title + " in " + group.name;
        group.items.erase(group.items.begin() + static_cast<std::ptrdiff_t>(*index));
        g.replacePosition.reset();
        return std::nullopt;
    }
    std::optional<std::string> operator()(const ReplaceItem& c) const {
        if (!g.current)
            return std::string("no current group");
        Group& group = g.groups[*g.current];
        auto index = indexOfItem(group, c.title);
        if (!index)
            return "no item " + c.title + " in " + group.name;
        group.items.erase(group.items.begin() + static_cast<std::ptrdiff_t>(*index));
        // Items A,B,C and ReplaceItem(B) leave A,C with position 1, so a following AddItem gives
        // A,new,C.
        g.replacePosition = index;
        return std::nullopt;
    }
    // The stand-in is the shell: it stays when asked to exit (the state is
    // saved after every command anyway).
    std::optional<std::string> operator()(const ExitProgman&) const { return std::nullopt; }
};

} // namespace

const Group* Groups::find(std::string_view name) const {
    auto index = indexOfGroup(*this, name);
    return index ? &groups[*index] : nullptr;
}

std::optional<std::string> carryOut(Groups& groups, const Command& command) {
    // The whole Groups value is copied so a failing visitor cannot leave half a change behind.
    Groups changed = groups;
    auto failure = std::visit(Applier{changed}, command);
    if (!failure)
        groups = std::move(changed);
    return failure;
}

std::optional<std::string> carryOutAll(Groups& groups, const std::vector<Command>& commands) {
    Groups changed = groups;
    // Each command sees the earlier ones' effects on the copy, so
    // "[CreateGroup(X)][AddItem(a.exe,A)]" works in one execute.
    for (const Command& command : commands)
        if (auto failure = std::visit(Applier{changed}, command))
            return failure;
    groups = std::move(changed);
    return std::nullopt;
}

} // namespace lumitra::progman
