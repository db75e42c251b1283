#pragma once
// `lumictl config`: show the configuration record's settings, change them,
// and keep the record in a file and put it back.
//
// Reading and writing are the configuration program's own transactions
// ("AT#LD"; "AT#DNA", "AT#DNB", "AT#DN%"), so a change made here puts the
// same bytes on the line as the same change saved in that program, and the
// terminal's refusals are told with that program's messages.

#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "lumitra/sqbxdset/config_record.h"

namespace lumitra::lumictl {

// Where a command writes: results to `out`, everything else to `err`.
struct Output {
    std::ostream& out;
    std::ostream& err;
};

// How long the terminal may take: the record's 268 bytes leave in
// milliseconds, so seconds only guard against a silent terminal.
inline constexpr std::chrono::milliseconds kTerminalBudget{10000};

int configShow(bool json, Output output);
int configSet(const std::vector<std::string>& assignments, Output output);
int configBackup(const std::filesystem::path& file, Output output);
int configRestore(const std::filesystem::path& file, Output output);

// Writes the record's bytes 0 ... 119 as they are, in the configuration
// program's three command lines, each answered before the next; the result
// as the configuration program's write reports it.
enum class WriteOutcome { Written, TelephoneInUse, NotEnoughData, ChecksumError, UnknownReply, LocalFailure };
WriteOutcome writeWholeRecord(const sqbxdset::ConfigRecord& record,
                              std::chrono::milliseconds replyBudget = kTerminalBudget);

} // namespace lumitra::lumictl
