#pragma once
// The command strings Program Manager takes as DDE execute data:
// one or more "[Name(argument,argument,...)]" in a row. Names compare
// case-insensitively; an argument is trimmed of surrounding blanks, or
// written in double quotes to keep blanks, commas and brackets ("" in quotes
// is one quote).
//
//   [CreateGroup(name[,group file])]     [DeleteGroup(name)]
//   [ShowGroup(name,show command)]       [ReloadGroup(name)]
//   [AddItem(command line,title[,icon path,icon index])]
//   [DeleteItem(title)]                  [ReplaceItem(title)]
//   [ExitProgman(save state)]
//
// Parsing is all or nothing: data with one bad command yields no commands.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumitra::progman {

struct CreateGroup {
    std::string name;
    std::string groupFile;  // empty when not given
};
struct DeleteGroup {
    std::string name;
};
struct ShowGroup {
    std::string name;
    unsigned showCommand = 0;
};
struct AddItem {
    std::string commandLine;
    std::string title;
    std::string iconPath;  // empty when not given
    unsigned iconIndex = 0;
};
struct DeleteItem {
    std::string title;
};
struct ReplaceItem {
    std::string title;
};
struct ReloadGroup {
    std::string name;
};
struct ExitProgman {
    bool saveState = false;
};

using Command =
    std::variant<CreateGroup, DeleteGroup, ShowGroup, AddItem, DeleteItem, ReplaceItem, ReloadGroup, ExitProgman>;

struct ParseError {
    std::string reason;
};

// The commands of one execute's data. Trailing zero bytes (the command
// text's terminator) are ignored; anything else outside brackets, an unknown
// name, a wrong number of arguments, a bad number or a control character is
// an error.
std::variant<std::vector<Command>, ParseError> parseCommands(std::string_view data);

// The command as a line of the list or log: "AddItem(C:\X.EXE,Title)".
std::string describe(const Command& command);

} // namespace lumitra::progman
