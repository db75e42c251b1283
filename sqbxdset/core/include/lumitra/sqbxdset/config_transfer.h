#pragma once
// The two transactions that move the configuration record over the serial
// line, and the decoding between them.
//
// Read ("AT#LD\r"): 256 hexadecimal characters in four blocks of 64, then the
// final result. Write: "AT#DNA" + bytes 0 ... 59 in hexadecimal + CR, then
// "AT#DNB" + bytes 60 ... 119 + CR, each answered "OK", then the commit
// "AT#DN%" + the checksum in two hexadecimal characters + CR.

#include <chrono>
#include <optional>
#include <string_view>

#include "lumitra/devicelink/reply.h"
#include "lumitra/devicelink/switch_defaults.h"
#include "lumitra/sqbxdset/config_state.h"
#include "lumitra/sqbxdset/transfer_text.h"

namespace lumitra::sqbxdset {

// How long the record may take to arrive, counted from the start of the
// read, and how long each final result may take.
inline constexpr std::chrono::milliseconds kRecordReadBudget{100000};
inline constexpr std::chrono::milliseconds kReplyBudget = devicelink::kReplyBudget;
inline constexpr size_t kRecordBlockSize = 64;
inline constexpr int kRecordBlocks = 4;

// Asks the terminal for the defaults of a switch type before the read: the
// one the switch-type page shows selected, or "AT#DNJH" without a page.
struct SwitchDefaults {
    const devicelink::SwitchTypeSelection* page = nullptr;
};

enum class ConfigGetError {
    None,
    NoPort,           // the port lookup, its test or the open failed
    SetupFailed,      // the line could not be set
    DefaultsRefused,  // the terminal did not answer the defaults command "OK"
    WriteFailed,      // "AT#LD" could not be sent
    ShortAnswer,      // fewer than 256 characters came in time
    ReplyNotOk,       // the final result was not "OK"
    BadRecord,        // the 256 characters are not a record (see AtGet)
};
const char* toString(ConfigGetError error);

struct ConfigGetBudgets {
    std::chrono::milliseconds record = kRecordReadBudget;
    std::chrono::milliseconds reply = kReplyBudget;
};

// `ConfigGet`: reads the record and, when it decodes, makes it the record
// last read and refills the working settings. Sets `recordLoaded` to whether
// it succeeded; a failure leaves the record and the settings as they were.
ConfigGetError ConfigGet(ConfigState& state, std::optional<SwitchDefaults> defaults = std::nullopt,
                         ConfigGetBudgets budgets = {});

// `AtGet`: decodes a received transfer text into the record last read and
// the working settings. Text that is not 256 uppercase hexadecimal
// characters changes nothing and gives its reason.
TransferTextError AtGet(std::string_view text, ConfigState& state);

enum class ConfigSetResult {
    Unchanged,       // nothing differs from the record last read: nothing sent
    Written,         // the terminal committed the record
    TelephoneInUse,  // "ERROR1"
    NotEnoughData,   // "ERROR2"
    ChecksumError,   // "ERROR3"
    UnknownReply,    // any other final result, or none in time
    LocalFailure,    // the port could not be had or set, or a write failed
};
const char* toString(ConfigSetResult result);

// `ConfigSet`: writes the record built from the working settings over the
// record last read, unless nothing differs. The record last read stays as it
// was, whatever the outcome.
ConfigSetResult ConfigSet(const ConfigState& state, std::chrono::milliseconds replyBudget = kReplyBudget);

// The three command lines of a write of `record`.
struct WriteCommands {
    std::string firstHalf;
    std::string secondHalf;
    std::string commit;
};
WriteCommands writeCommandsFor(const ConfigRecord& record);

}  // namespace lumitra::sqbxdset
