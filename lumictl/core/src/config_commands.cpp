/*
 * Implements the config show, set, backup and restore commands against the installed terminal.
 * Each command first finds the model with lookUpModel. Show, set and backup then read the
 * terminal's record into a ConfigState through readRecord, while restore sends a record taken from
 * a file through writeWholeRecord. Set parses every assignment before reading, applies the changes
 * to the settings it read, writes them with ConfigSet and stores the operator's switch type.
 * Outcomes from sqbxdset and from the terminal's replies are mapped to exit statuses, and every
 * message goes to output.err.
 */
#include "lumitra/lumictl/config_commands.h"

#include <fstream>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "lumitra/devicelink/reply.h"
#include "lumitra/devicelink/sync_connection.h"
#include "lumitra/lumictl/exit_status.h"
#include "lumitra/lumictl/json.h"
#include "lumitra/lumictl/record_file.h"
#include "lumitra/lumictl/settings.h"
#include "lumitra/lumictl/terminal_port.h"
#include "lumitra/sqbxdset/config_transfer.h"
#include "lumitra/sqbxdset/save_result.h"
#include "lumitra/sqbxdset/string_table.h"
#include "lumitra/sqbxdset/switch_type_setting.h"

namespace lumitra::lumictl {

namespace {

using sqbxdset::ConfigState;

// Looks up a string of the configuration program's table by id and copies it into an owned
// std::string.
std::string programText(int id) { return std::string(sqbxdset::loadString(id)); }

// Shared by every command here that finds no model through lookUpModel.
void tellNoTerminal(Output output) {
    output.err << "lumictl: no terminal is installed (\"Connected TA\" names no known model)\n";
}

// The model's variant and a record read from the terminal; an exit status
// other than kExitOk when that failed (the user has been told).
int readRecord(ConfigState& state, TerminalPort& port, Output output) {
    auto found = lookUpModel();
    if (!found) {
        tellNoTerminal(output);
        return kExitUnavailable;
    }
    // port is an out-parameter; callers use its modelName only after kExitOk.
    port = *found;
    // The variant is set from the lookup number before ConfigGet, which receives the whole state.
    state.variant = sqbxdset::pageVariantOfLookup(lookupNumberOf(port));
    const sqbxdset::ConfigGetError error =
        sqbxdset::ConfigGet(state, std::nullopt, sqbxdset::ConfigGetBudgets{kTerminalBudget, kTerminalBudget});
    // An error of None that still left no settings counts as a failure too, so after kExitOk
    // callers may dereference state.settings without checking.
    if (error != sqbxdset::ConfigGetError::None || !state.settings) {
        output.err << "lumictl: " << programText(sqbxdset::text::kNoRecord) << "\n"
                   << "lumictl: " << sqbxdset::toString(error) << "\n";
        return kExitUnavailable;
    }
    // operatorSwitchType starts as the terminal's current switch type; configSet later passes it
    // to operatorSwitchTypeAfter.
    state.operatorSwitchType = state.settings->switchType;
    return kExitOk;
}

// Unchanged and Written both succeed, a busy telephone asks for a retry, and the three protocol
// answers share kExitProtocol; kExitSoftware is reached only for a value outside the enum.
int exitStatusOf(sqbxdset::ConfigSetResult result) {
    switch (result) {
    case sqbxdset::ConfigSetResult::Unchanged:
    case sqbxdset::ConfigSetResult::Written: return kExitOk;
    case sqbxdset::ConfigSetResult::TelephoneInUse: return kExitTryAgain;
    case sqbxdset::ConfigSetResult::NotEnoughData:
    case sqbxdset::ConfigSetResult::ChecksumError:
    case sqbxdset::ConfigSetResult::UnknownReply: return kExitProtocol;
    case sqbxdset::ConfigSetResult::LocalFailure: return kExitIoError;
    }
    return kExitSoftware;
}

// Tells the outcome of a write with the configuration program's message.
int reportWrite(sqbxdset::ConfigSetResult result, Output output) {
    // When saveMessageFor has no message for a result, nothing is printed, but the exit status is
    // still derived from the result.
    if (auto message = sqbxdset::saveMessageFor(result))
        output.err << "lumictl: " << programText(*message) << " (" << sqbxdset::toString(result) << ")\n";
    return exitStatusOf(result);
}

// Maps each WriteOutcome to the ConfigSetResult of the same name, so a restore is reported exactly
// like a save; a value outside the enum counts as a local failure.
sqbxdset::ConfigSetResult resultOf(WriteOutcome outcome) {
    switch (outcome) {
    case WriteOutcome::Written: return sqbxdset::ConfigSetResult::Written;
    case WriteOutcome::TelephoneInUse: return sqbxdset::ConfigSetResult::TelephoneInUse;
    case WriteOutcome::NotEnoughData: return sqbxdset::ConfigSetResult::NotEnoughData;
    case WriteOutcome::ChecksumError: return sqbxdset::ConfigSetResult::ChecksumError;
    case WriteOutcome::UnknownReply: return sqbxdset::ConfigSetResult::UnknownReply;
    case WriteOutcome::LocalFailure: return sqbxdset::ConfigSetResult::LocalFailure;
    }
    return sqbxdset::ConfigSetResult::LocalFailure;
}

// Ok gives nothing, which tells writeWholeRecord to go on; Error1 to Error3 are refusals, and any
// other reply is UnknownReply.
std::optional<WriteOutcome> outcomeOfReply(devicelink::ReplyCode reply) {
    switch (reply) {
    case devicelink::ReplyCode::Ok: return std::nullopt;
    case devicelink::ReplyCode::Error1: return WriteOutcome::TelephoneInUse;
    case devicelink::ReplyCode::Error2: return WriteOutcome::NotEnoughData;
    case devicelink::ReplyCode::Error3: return WriteOutcome::ChecksumError;
    case devicelink::ReplyCode::OtherTwoCharacters:
    case devicelink::ReplyCode::Unrecognised: break;
    }
    return WriteOutcome::UnknownReply;
}

// Pads every name to the longest name plus two: with "codec" (5) and "switch-type" (11), the width
// is 11, each name takes 13 columns, and values start in column 14. std::left stays set on the
// stream after this returns.
void writeSettingsText(const std::vector<ShownSetting>& settings, std::ostream& out) {
    std::size_t width = 0;
    for (const ShownSetting& setting : settings)
        width = std::max(width, setting.name.size());
    // An empty value (no number) leaves the name alone on its line.
    for (const ShownSetting& setting : settings) {
        if (setting.value.empty())
            out << setting.name << "\n";
        else
            out << std::left << std::setw(static_cast<int>(width + 2)) << setting.name << setting.value << "\n";
    }
}

// Emits one object holding the model and a "settings" map keyed by setting name, each entry with
// its value, key and label; every string goes through jsonString. With no settings the map is just
// an opening brace, a newline and the closing braces.
void writeSettingsJson(const TerminalPort& port, const std::vector<ShownSetting>& settings, std::ostream& out) {
    out << "{\"model\": " << jsonString(port.modelName) << ", \"settings\": {";
    bool first = true;
    for (const ShownSetting& setting : settings) {
        out << (first ? "\n  " : ",\n  ") << jsonString(setting.name) << ": {\"value\": " << jsonString(setting.value)
            << ", \"key\": " << jsonString(setting.key) << ", \"label\": " << jsonString(setting.label) << "}";
        first = false;
    }
    out << "\n}}\n";
}

} // namespace

// readRecord prints its own errors, so its status is returned unchanged.
int configShow(bool json, Output output) {
    ConfigState state;
    TerminalPort port;
    if (int status = readRecord(state, port, output); status != kExitOk)
        return status;
    const auto settings = showSettings(*state.settings, state.variant);
    if (json)
        writeSettingsJson(port, settings, output.out);
    else
        writeSettingsText(settings, output.out);
    return kExitOk;
}

// Runs in order: check the arguments, parse everything, read the record, apply, write, then store
// the operator's switch type. Any failure before ConfigSet leaves the terminal untouched.
int configSet(const std::vector<std::string>& assignments, Output output) {
    // With no assignments there is nothing to write, so the terminal is not contacted.
    if (assignments.empty()) {
        output.err << "lumictl: config set needs at least one NAME=VALUE\n";
        return kExitUsage;
    }
    auto found = lookUpModel();
    if (!found) {
        tellNoTerminal(output);
        return kExitUnavailable;
    }
    // Every name and value is checked before anything goes to the terminal.
    const PageVariant variant = sqbxdset::pageVariantOfLookup(lookupNumberOf(*found));
    std::vector<SettingChange> changes;
    for (const std::string& assignment : assignments) {
        std::string error;
        auto change = parseAssignment(assignment, variant, &error);
        // The first bad assignment stops the command, and parseAssignment's message names the
        // setting at fault.
        if (!change) {
            output.err << "lumictl: " << error << "\n";
            return kExitUsage;
        }
        changes.push_back(std::move(*change));
    }

    ConfigState state;
    TerminalPort port;
    if (int status = readRecord(state, port, output); status != kExitOk)
        return status;
    // Taken before applyChanges, so operatorSwitchTypeAfter can tell whether this command changed
    // the switch type.
    const int oldSwitchType = state.settings->switchType;
    std::string error;
    // A change that the record would not carry, given the settings after every change, refuses the
    // whole set, and ConfigSet is never called.
    if (!applyChanges(changes, *state.settings, state.variant, &error)) {
        output.err << "lumictl: " << error << "; nothing was written\n";
        return kExitUsage;
    }
    const sqbxdset::ConfigSetResult result = sqbxdset::ConfigSet(state, kTerminalBudget);
    // The configuration program remembers the operator's switch type at
    // every save, whatever the terminal answered.
    sqbxdset::writeSwitchTypeSetting(
        operatorSwitchTypeAfter(state.operatorSwitchType, state.settings->switchType, oldSwitchType));
    return reportWrite(result, output);
}

// Reads the record and stores it as a record file holding the model name, the current UTC time and
// state.lastRead.
int configBackup(const std::filesystem::path& file, Output output) {
    ConfigState state;
    TerminalPort port;
    if (int status = readRecord(state, port, output); status != kExitOk)
        return status;
    const std::string text = formatRecordFile({port.modelName, utcTimestamp(), state.lastRead});
    // Written beside the file first, so a failed write never leaves a part
    // file under the name given.
    std::filesystem::path partial = file;
    // A target of "backup.rec" is first written as "backup.rec.part".
    partial += ".part";
    {
        // trunc discards any part file left from an earlier run.
        std::ofstream stream(partial, std::ios::binary | std::ios::trunc);
        stream << text;
        // Flushing before the check makes buffered write errors show up in the stream state.
        stream.flush();
        if (!stream) {
            output.err << "lumictl: cannot write " << file.string() << "\n";
            // Removing the part file is best effort; its own error is dropped so the write failure
            // is what gets reported.
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            return kExitCantCreate;
        }
    }
    std::error_code error;
    // rename replaces an existing file of the target name, so an older backup stays in place until
    // the new one is complete.
    std::filesystem::rename(partial, file, error);
    if (error) {
        output.err << "lumictl: cannot write " << file.string() << ": " << error.message() << "\n";
        // error is reused here, so the message already printed is the one from rename.
        std::filesystem::remove(partial, error);
        return kExitCantCreate;
    }
    return kExitOk;
}

// Checks the whole file before touching the terminal: readable, no larger than kLargestFile, a
// valid record file and a model equal to the installed one.
int configRestore(const std::filesystem::path& file, Output output) {
    // A record file is a few hundred bytes; anything much larger is not one.
    constexpr std::uintmax_t kLargestFile = 4096;
    std::error_code sizeError;
    // A missing or unreadable path sets sizeError, and both that and an unopened stream give
    // kExitNoInput.
    const auto size = std::filesystem::file_size(file, sizeError);
    std::ifstream stream(file, std::ios::binary);
    if (sizeError || !stream) {
        output.err << "lumictl: cannot read " << file.string() << "\n";
        return kExitNoInput;
    }
    // A file of 4097 bytes or more is refused before any of it is read.
    if (size > kLargestFile) {
        output.err << "lumictl: " << file.string() << " is not a lumictl record file (too large)\n";
        return kExitDataError;
    }
    std::stringstream text;
    // Reads the whole file at once; the size check above keeps this small.
    text << stream.rdbuf();
    std::string error;
    auto parsed = parseRecordFile(text.str(), &error);
    if (!parsed) {
        output.err << "lumictl: " << file.string() << ": " << error << "\n";
        return kExitDataError;
    }
    auto port = lookUpModel();
    if (!port) {
        tellNoTerminal(output);
        return kExitUnavailable;
    }
    // Model names must match exactly, so a record is never sent to a terminal of another model.
    if (parsed->model != port->modelName) {
        output.err << "lumictl: " << file.string() << " holds the record of a " << parsed->model
                   << "; this terminal is a " << port->modelName << ": nothing was written\n";
        return kExitDataError;
    }
    // Sends the record as it stands, without reading the terminal first, and reports the outcome
    // as a save would.
    return reportWrite(resultOf(writeWholeRecord(parsed->record)), output);
}

// Opens a transaction, sets up the link, then sends the first half, the second half and the
// commit, reading a reply after each. The first refusal or local error stops it, so a refused
// first half means the commit is never sent.
WriteOutcome writeWholeRecord(const sqbxdset::ConfigRecord& record, std::chrono::milliseconds replyBudget) {
    auto connection = devicelink::beginTransaction();
    if (!connection || !devicelink::SetupCom(*connection))
        return WriteOutcome::LocalFailure;
    const sqbxdset::WriteCommands commands = sqbxdset::writeCommandsFor(record);
    // The order is fixed: both halves go out before the commit.
    for (const std::string* line : {&commands.firstHalf, &commands.secondHalf, &commands.commit}) {
        if (!connection->writeAll(*line))
            return WriteOutcome::LocalFailure;
        // An Ok reply yields nothing and the loop moves on; anything else ends the write with its
        // outcome.
        if (auto refused = outcomeOfReply(devicelink::ReadReply(*connection, replyBudget)))
            return *refused;
    }
    return WriteOutcome::Written;
}

} // namespace lumitra::lumictl
