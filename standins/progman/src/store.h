#pragma once
// Where the stand-in keeps what it knows, inside the environment:
//   progman/groups.txt     the groups and items (rewritten whole, atomically)
//   progman/progman.log    one line per execute received, with its outcome
//   progman/applications/  the groups mirrored as freedesktop menu entries

#include "groups.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumitra::progman {

struct Paths {
    explicit Paths(const std::filesystem::path& environmentRoot);
    std::filesystem::path directory;
    std::filesystem::path groupsFile;
    std::filesystem::path logFile;
    std::filesystem::path applications;
};

struct StoreError {
    std::string reason;
};

// The groups as saved; empty groups when nothing was saved yet.
std::variant<Groups, StoreError> loadGroups(const Paths& paths);
// Replaces the saved groups in one step: a reader sees the old or the new.
std::optional<StoreError> saveGroups(const Paths& paths, const Groups& groups);

// The groups file's text, and back (exposed for the tests).
std::string formatGroups(const Groups& groups);
std::variant<Groups, StoreError> parseGroups(std::string_view text);

enum class Outcome { Done, Failed, Refused };
// Appends "done|failed|refused <TAB> command text [<TAB> reason]"; control
// characters of the text are written as \xNN so a line stays one line.
void logExecute(const Paths& paths, std::string_view data, Outcome outcome, std::string_view reason = {});
std::string logLine(std::string_view data, Outcome outcome, std::string_view reason);

} // namespace lumitra::progman
