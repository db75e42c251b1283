/*
 * Reads and writes the configuration record over the terminal's serial link, keeping the result in
 * a ConfigState. ConfigGet opens a transaction, sets up the line, may first send switch defaults,
 * sends the read command, collects the record's hexadecimal text block by block, waits for the
 * final reply, and hands the text to AtGet. AtGet decodes it into lastRead and the working
 * settings. ConfigSet works from those two: it returns at once when compareWithRecord sees no
 * change. Otherwise it builds the record over lastRead and sends the first half, the second half
 * and a checksum commit, each of which must be answered "OK".
 */
#include "lumitra/sqbxdset/config_transfer.h"

#include <array>

#include "lumitra/platform/time.h"
#include "lumitra/devicelink/commands.h"
#include "lumitra/devicelink/sync_connection.h"
#include "lumitra/devicelink/trace.h"
#include "lumitra/sqbxdset/record_codec.h"

namespace lumitra::sqbxdset {

namespace {

using devicelink::ReplyCode;
using devicelink::SyncConnection;
using platform::TimePoint;
using devicelink::trace;

// Used for trace output only.
int elapsedMs(TimePoint since) { return static_cast<int>(platform::millisecondsSince(since)); }

// Reads the record's 256 characters in blocks of 64, the way the terminal
// sends them, until the budget counted from `start` is spent.
std::optional<std::string> readRecordText(SyncConnection& connection, TimePoint start,
                                          std::chrono::milliseconds budget) {
    std::string received;
    // One deadline for all blocks, so a slow early block leaves less time for the later ones.
    const TimePoint end = start + budget;
    for (int block = 0; block < kRecordBlocks; ++block) {
        trace("ConfigGet delay2=%d\n", elapsedMs(start));
        // Zeroed, and count stays 0 when the deadline has passed or the read fails, so both cases
        // end at the length check below.
        std::array<uint8_t, kRecordBlockSize> buffer{};
        size_t count = 0;
        if (platform::currentClock().now() < end) {
            trace("Read Count =%d, Time=%d\n", block, elapsedMs(start));
            const auto read = connection.read(buffer, platform::realDeadline(end));
            if (read) {
                count = *read;
            } else {
                trace("Read GetLastError is%d", read.error().systemError);
            }
        }
        trace("ConfigGet delay3=%d\n", elapsedMs(start));
        trace("ReadComm:%d bytes\n", static_cast<int>(count));
        // A short block ends the whole read with nothing; no partial text is kept.
        if (count != kRecordBlockSize) {
            trace("ReadComm incorrect number of bytes\n");
            return std::nullopt;
        }
        received.append(buffer.begin(), buffer.end());
    }
    return received;
}

ConfigGetError readRecord(ConfigState& state, const std::optional<SwitchDefaults>& defaults,
                          const ConfigGetBudgets& budgets, TimePoint start) {
    auto connection = devicelink::beginTransaction();
    // Recorded before the check, so a failed transaction leaves portIndex at -1.
    state.portIndex = connection ? connection->portIndex() : -1;
    if (!connection) return ConfigGetError::NoPort;
    if (!devicelink::SetupCom(*connection)) return ConfigGetError::SetupFailed;
    trace("ConfigGet delay1=%d\n", elapsedMs(start));

    if (defaults) {
        if (!devicelink::SendSwitchDefaults(*connection, defaults->page)) return ConfigGetError::DefaultsRefused;
        state.recordLoaded = true;
    }
    if (!connection->writeAll(devicelink::kCommandReadRecord)) {
        trace("WriteComm err\n");
        return ConfigGetError::WriteFailed;
    }
    // The budget counts from ConfigGet's start, so time spent on setup and on the defaults command
    // comes out of the record's budget.
    const auto text = readRecordText(*connection, start, budgets.record);
    if (!text) return ConfigGetError::ShortAnswer;
    if (devicelink::ReadReply(*connection, budgets.reply) != ReplyCode::Ok) return ConfigGetError::ReplyNotOk;

    // AtGet changes the state only when the text decodes, so a bad record leaves lastRead and the
    // settings as they were.
    const TransferTextError decoding = AtGet(*text, state);
    trace("AtGet:config\n");
    if (decoding != TransferTextError::None) {
        trace("AtGet:%s\n", toString(decoding));
        return ConfigGetError::BadRecord;
    }
    return ConfigGetError::None;
}

// Maps the terminal's final reply to a write result: the three error replies get their own
// results, and any other two characters or an unrecognised reply give UnknownReply.
ConfigSetResult resultOfReply(ReplyCode code) {
    switch (code) {
        case ReplyCode::Ok: return ConfigSetResult::Written;
        case ReplyCode::Error1: return ConfigSetResult::TelephoneInUse;
        case ReplyCode::Error2: return ConfigSetResult::NotEnoughData;
        case ReplyCode::Error3: return ConfigSetResult::ChecksumError;
        case ReplyCode::OtherTwoCharacters:
        case ReplyCode::Unrecognised: break;
    }
    return ConfigSetResult::UnknownReply;
}

// Traces the checksum as it grows, byte by byte, without the eight-bit cut; second-half bytes get
// extra indentation so the two halves stand apart in the log.
void traceChecksumRun(const ConfigRecord& record) {
    unsigned sum = 0;
    for (size_t i = 0; i < kSentBytes; ++i) {
        sum += record[i];
        if (i < kHalfSize) {
            trace("%d:ChkSum%x,kbuf%x\n", static_cast<int>(i), sum, record[i]);
        } else {
            trace("%d:  ChkSum%x,kbuf%x\n", static_cast<int>(i), sum, record[i]);
        }
    }
}

// Sends one command line and awaits "OK". Any other outcome ends the
// transaction: a failed write here, a refusal in ReadReply (which has then
// closed the port).
std::optional<ConfigSetResult> sendAndAwaitOk(SyncConnection& connection, std::string_view line,
                                              std::chrono::milliseconds replyBudget) {
    if (!connection.writeAll(line)) {
        trace("WriteComm fail\n");
        return ConfigSetResult::LocalFailure;
    }
    const ReplyCode reply = devicelink::ReadReply(connection, replyBudget);
    // A nullopt result means "OK" came back and the caller goes on to the next line.
    if (reply != ReplyCode::Ok) return resultOfReply(reply);
    return std::nullopt;
}

}  // namespace

const char* toString(ConfigGetError error) {
    switch (error) {
        case ConfigGetError::None: return "record read";
        case ConfigGetError::NoPort: return "the terminal's port cannot be had";
        case ConfigGetError::SetupFailed: return "the line cannot be set";
        case ConfigGetError::DefaultsRefused: return "the defaults command was refused";
        case ConfigGetError::WriteFailed: return "the read command cannot be sent";
        case ConfigGetError::ShortAnswer: return "the record did not arrive complete";
        case ConfigGetError::ReplyNotOk: return "the final result was not OK";
        case ConfigGetError::BadRecord: return "the record is not hexadecimal text";
    }
    return "unknown read error";
}

const char* toString(ConfigSetResult result) {
    switch (result) {
        case ConfigSetResult::Unchanged: return "unchanged";
        case ConfigSetResult::Written: return "written";
        case ConfigSetResult::TelephoneInUse: return "ERROR1";
        case ConfigSetResult::NotEnoughData: return "ERROR2";
        case ConfigSetResult::ChecksumError: return "ERROR3";
        case ConfigSetResult::UnknownReply: return "unknown reply";
        case ConfigSetResult::LocalFailure: return "local failure";
    }
    return "unknown write result";
}

// On a decoding failure this returns the reason and leaves state untouched; on success the record
// and the settings read from it with state.variant replace the old ones together.
TransferTextError AtGet(std::string_view text, ConfigState& state) {
    TransferTextError error = TransferTextError::None;
    const auto record = decodeTransferText(text, &error);
    if (!record) return error;
    state.lastRead = *record;
    state.settings = readWorkingSettings(*record, state.variant);
    return TransferTextError::None;
}

ConfigGetError ConfigGet(ConfigState& state, std::optional<SwitchDefaults> defaults, ConfigGetBudgets budgets) {
    const TimePoint start = platform::currentClock().now();
    // Cleared first and set from the outcome last, so recordLoaded is true only after a complete,
    // decoded read, whatever readRecord set on the way.
    state.recordLoaded = false;
    const ConfigGetError error = readRecord(state, defaults, budgets, start);
    if (error != ConfigGetError::None) trace("ConfigGet:%s\n", toString(error));
    state.recordLoaded = error == ConfigGetError::None;
    return error;
}

// Each half becomes its command prefix, the hexadecimal text of kHalfSize bytes, and a carriage
// return; the commit carries "%" and the checksum as two characters, for example "%0A" for a
// checksum of 10.
WriteCommands writeCommandsFor(const ConfigRecord& record) {
    const std::span<const uint8_t> bytes(record);
    WriteCommands commands;
    commands.firstHalf = std::string(devicelink::kCommandWriteFirstHalf) +
                         encodeTransferText(bytes.subspan(0, kHalfSize)) + "\r";
    commands.secondHalf = std::string(devicelink::kCommandWriteSecondHalf) +
                          encodeTransferText(bytes.subspan(kHalfSize, kHalfSize)) + "\r";
    commands.commit = std::string(devicelink::kCommandWriteCommit) + "%" + hexByte(recordChecksum(record)) + "\r";
    return commands;
}

ConfigSetResult ConfigSet(const ConfigState& state, std::chrono::milliseconds replyBudget) {
    trace("CfSet1\n");
    // Without settings there is nothing to build a record from.
    if (!state.settings) return ConfigSetResult::LocalFailure;
    // Decided before any port is opened, so an unchanged save costs no serial traffic.
    if (!compareWithRecord(*state.settings, state.lastRead, state.variant).any()) return ConfigSetResult::Unchanged;

    trace("CfSet2\n");
    const TimePoint start = platform::currentClock().now();
    auto connection = devicelink::beginTransaction();
    if (!connection) return ConfigSetResult::LocalFailure;
    if (!devicelink::SetupCom(*connection)) {
        trace("SetupCom fail\n");
        return ConfigSetResult::LocalFailure;
    }
    trace("ConfigSet delay1=%d\n", elapsedMs(start));

    // state is const here, so lastRead is not replaced after a successful write; until the next
    // read, compareWithRecord goes on measuring against the old record.
    const ConfigRecord record = buildRecord(*state.settings, state.lastRead, state.variant);
    const WriteCommands commands = writeCommandsFor(record);
    traceChecksumRun(record);

    trace("WriteComm AT#DNA\n");
    // The three lines go in order, and the first non-OK outcome stops the write, so a refused half
    // is never followed by the commit.
    if (auto failed = sendAndAwaitOk(*connection, commands.firstHalf, replyBudget)) return *failed;
    trace("ConfigSet delay2:2=%d\n", elapsedMs(start));
    trace("WriteComm AL#DNB\n");
    if (auto failed = sendAndAwaitOk(*connection, commands.secondHalf, replyBudget)) return *failed;
    trace("ConfigSet delay2:3=%d\n", elapsedMs(start));
    trace("ChkSum%x\n", recordChecksum(record));
    trace("WriteCommAT#DN\n");
    if (auto failed = sendAndAwaitOk(*connection, commands.commit, replyBudget)) return *failed;
    return ConfigSetResult::Written;
}

}  // namespace lumitra::sqbxdset
