// The control requests of the simulator (syntax in the help text).

#include "hex_text.h"
#include "simulator.h"
#include "transcript.h"

#include <charconv>

namespace termsim {

namespace {

// Splits on runs of spaces and tabs, so " set  model x" gives three words; the views point into
// text and must not outlive it.
std::vector<std::string_view> splitWords(std::string_view text) {
    std::vector<std::string_view> words;
    size_t position = 0;
    while (position < text.size()) {
        size_t start = text.find_first_not_of(" \t", position);
        if (start == std::string_view::npos)
            break;
        size_t end = text.find_first_of(" \t", start);
        if (end == std::string_view::npos)
            end = text.size();
        words.push_back(text.substr(start, end - start));
        position = end;
    }
    return words;
}

// Decimal only: from_chars rejects a '+' sign, leading spaces and trailing characters, so "12ms"
// fails, as does any value outside minimum ... maximum.
std::optional<long> number(std::string_view text, long minimum, long maximum) {
    long value = 0;
    auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (problem != std::errc() || end != text.data() + text.size() || value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

// Exactly four spellings are taken, case-sensitive, so "ON" is refused.
std::optional<bool> onOff(std::string_view text) {
    if (text == "on" || text == "1")
        return true;
    if (text == "off" || text == "0")
        return false;
    return std::nullopt;
}

// Replies are "OK", "OK value" or "ERR message", the forms the control client parses.
std::string ok(std::string_view value = {}) {
    return value.empty() ? std::string("OK") : "OK " + std::string(value);
}

std::string refused(std::string_view message) { return "ERR " + std::string(message); }

// The upper bound for the counts, lengths, block numbers and delays that fault requests take.
constexpr long kMaxCount = 1'000'000;

} // namespace

std::string Simulator::executeControl(std::string_view request) {
    // A request is matched on its verb and its exact word count; a known verb with the wrong count
    // falls through to the unknown-request reply.
    std::vector<std::string_view> words = splitWords(request);
    if (words.empty())
        return refused("empty request");
    std::string_view verb = words[0];
    if (verb == "ping" && words.size() == 1)
        return ok();
    if (verb == "status" && words.size() == 1)
        return ok(status());
    if (verb == "get" && words.size() == 2)
        return get(words[1]);
    if (verb == "set" && words.size() == 3)
        return set(words[1], words[2]);
    if (verb == "fault" && words.size() >= 2)
        return fault(words);
    // Power-cycling is refused while the line is hung up, the same rule as setting the mode to
    // loader.
    if (verb == "power-cycle" && words.size() == 1) {
        if (pty_->hungUp())
            return refused("the line is hung up");
        terminal_->powerCycle();
        return ok();
    }
    return refused("unknown request '" + std::string(request) + "' (see termsim --help)");
}

std::string Simulator::get(std::string_view key) const {
    const TerminalState& state = terminal_->state();
    const FirmwareLoader& loader = terminal_->loader();
    if (key == "device")
        return ok(pty_->device().string());
    if (key == "model")
        return ok(infoOf(state.identity.model).name);
    if (key == "firmware")
        return ok(state.identity.firmware.text());
    if (key == "memory")
        return ok(textOf(state.identity.memory));
    if (key == "offhook")
        return ok(state.offHook ? "1" : "0");
    if (key == "protocol")
        return ok(std::to_string(state.protocol));
    if (key == "record")
        return ok(toHexText(state.record));
    if (key == "mode")
        return ok(pty_->hungUp() ? "hung-up" : terminal_->modeText());
    if (key == "line")
        return ok(pty_->pcHasPortOpen() ? "open" : "closed");
    if (key == "commits")
        return ok(std::to_string(state.commits));
    if (key == "halves") {
        // Names the pending upload halves: "A", "B", "AB", or "none" when neither is held.
        std::string halves = std::string(state.firstHalf ? "A" : "") + (state.secondHalf ? "B" : "");
        return ok(halves.empty() ? "none" : halves);
    }
    // Both the blocks and refused values are counters kept by the loader.
    if (key == "blocks")
        return ok(std::to_string(loader.blocksAccepted()));
    if (key == "refused")
        return ok(std::to_string(loader.refusalsSent()));
    if (key == "received")
        return ok(std::to_string(bytesReceived_));
    if (key == "sent")
        return ok(std::to_string(writer_->bytesSent()));
    if (key == "faults")
        return ok(faults_.describe() + terminal_->replyFaults().describe());
    if (key == "loader-idle")
        return ok(std::to_string(loader.idleTime().count()));
    // Unknown keys are refused with the key quoted, as in set.
    return refused("unknown key '" + std::string(key) + "'");
}

std::string Simulator::set(std::string_view key, std::string_view value) {
    TerminalState& state = terminal_->state();
    if (key == "offhook") {
        auto offHook = onOff(value);
        if (!offHook)
            return refused("offhook takes 0 or 1");
        state.offHook = *offHook;
        // Among the set keys, only offhook calls note here.
        note(state.offHook ? "telephone off hook" : "telephone on hook");
        return ok();
    }
    if (key == "firmware") {
        // FirmwareVersion::parse decides which text is valid; a refusal leaves the firmware
        // unchanged.
        auto version = FirmwareVersion::parse(value);
        if (!version)
            return refused("firmware version is not like 2.62");
        state.identity.firmware = *version;
        return ok();
    }
    if (key == "memory") {
        auto memory = memoryVariantFromText(value);
        if (!memory)
            return refused("memory is standard or 4M");
        state.identity.memory = *memory;
        return ok();
    }
    if (key == "model") {
        auto model = modelFromText(value);
        if (!model)
            return refused("unknown model (known: " + std::string(modelNames()) + ")");
        state.identity.model = *model;
        return ok();
    }
    if (key == "protocol") {
        // Only the two values that the B0 and B5 commands can set are taken.
        if (value != "0" && value != "5")
            return refused("protocol is 0 or 5");
        state.protocol = value[0] - '0';
        return ok();
    }
    if (key == "record") {
        auto bytes = fromHexText(value);
        // The hex text must decode to exactly 128 bytes, so the terminal's own bytes 120 ... 127
        // are replaced too, unlike in a commit over the line; recordChanged is then given the new
        // record.
        if (!bytes || bytes->size() != kRecordSize)
            return refused("a record is 256 upper-case hexadecimal digits");
        std::copy(bytes->begin(), bytes->end(), state.record.begin());
        recordChanged(state.record);
        return ok();
    }
    if (key == "mode") {
        if (value != "loader")
            return refused("mode can be set to loader only (power-cycle leaves it)");
        if (pty_->hungUp())
            return refused("the line is hung up");
        terminal_->enterLoader();
        return ok();
    }
    if (key == "loader-idle") {
        // Takes between 1 ms and one hour.
        auto milliseconds = number(value, 1, 3'600'000);
        if (!milliseconds)
            return refused("loader-idle is a number of milliseconds");
        terminal_->loader().setIdleTime(Milliseconds(*milliseconds));
        return ok();
    }
    return refused("unknown key '" + std::string(key) + "'");
}

std::string Simulator::fault(const std::vector<std::string_view>& words) {
    // Fault requests change three groups: the answer faults kept here in faults_, the loader's
    // faults, and the per-command reply faults held by the terminal. The setting branches fall
    // through to one shared note and OK.
    std::string_view name = words[1];
    LoaderFaults& loaderFaults = terminal_->loader().faults();
    // A missing word reads as an empty view, which number and onOff both refuse.
    auto argument = [&](size_t index) { return index < words.size() ? words[index] : std::string_view(); };
    // Hanging up a line that is already hung up still answers OK.
    if (name == "hangup" && words.size() == 2) {
        if (!pty_->hungUp())
            hangUp();
        return ok();
    }
    // Resets the answer faults, the loader faults and the reply faults together.
    if (name == "clear" && words.size() == 2) {
        faults_ = AnswerFaults();
        loaderFaults = LoaderFaults();
        terminal_->replyFaults().clear();
        note("faults cleared");
        return ok();
    }
    if (name == "silence" && words.size() == 3) {
        auto silence = onOff(argument(2));
        if (!silence)
            return refused("silence takes on or off");
        faults_.silence = *silence;
    } else if (name == "truncate" && words.size() == 3) {
        // "off" fails number and is then accepted, leaving truncateTo empty; a length of 0 is a
        // real truncation to nothing.
        auto length = number(argument(2), 0, kMaxCount);
        if (!length && argument(2) != "off")
            return refused("truncate takes a length or off");
        faults_.truncateTo = length ? std::optional<size_t>(static_cast<size_t>(*length)) : std::nullopt;
    } else if ((name == "garbage" || name == "overlong" || name == "delay") && words.size() == 3) {
        auto count = number(argument(2), 0, kMaxCount);
        if (!count)
            return refused(std::string(name) + " takes a number");
        if (name == "garbage")
            faults_.garbage = static_cast<size_t>(*count);
        else if (name == "overlong")
            faults_.overlong = static_cast<size_t>(*count);
        else
            faults_.delay = Milliseconds(*count);
    } else if (name == "reply" && (words.size() == 4 || words.size() == 5)) {
        std::string_view command = argument(2);
        auto result = unescapeBytes(argument(3));
        // The count defaults to 1 when left out, and 0 is accepted.
        auto times = words.size() == 5 ? number(argument(4), 0, kMaxCount) : std::optional<long>(1);
        // The command must be exactly what commandOfLine returns for it, so it must start with AT
        // in any case, as "AT#DN%" does; "xAT" is refused.
        if (commandOfLine(command) != command)
            return refused("reply takes a command starting with AT, e.g. AT#DN%");
        if (!result || result->empty())
            return refused("reply takes a result such as ERROR3 (escapes as in the transcript)");
        if (!times)
            return refused("reply takes a count of commands to answer");
        terminal_->replyFaults().set(command, *result, static_cast<int>(*times));
    } else if (name == "refuse-block" && words.size() == 4) {
        auto block = number(argument(2), 1, kMaxCount);
        auto times = number(argument(3), 0, kMaxCount);
        if (!block || !times)
            return refused("refuse-block takes a block number (from 1) and a count");
        // A count of 0 removes the block's refusal entry instead of storing 0.
        if (*times == 0)
            loaderFaults.refusals.erase(static_cast<int>(*block));
        else
            loaderFaults.refusals[static_cast<int>(*block)] = static_cast<int>(*times);
    } else if (name == "hangup-in-block" && (words.size() == 3 || words.size() == 4)) {
        if (argument(2) == "off" && words.size() == 3) {
            loaderFaults.hangUpInBlock.reset();
        } else {
            auto block = number(argument(2), 1, kMaxCount);
            // Without a byte count, the hang-up comes after 513 bytes of the block.
            auto bytes = words.size() == 4 ? number(argument(3), 1, static_cast<long>(FirmwareLoader::kBlockSize))
                                           : std::optional<long>(513);
            if (!block || !bytes)
                return refused("hangup-in-block takes a block number (from 1) and a byte count 1 ... 1027, or off");
            loaderFaults.hangUpInBlock = LoaderFaults::HangUp{static_cast<int>(*block), static_cast<size_t>(*bytes)};
        }
    } else if (name == "silent-after-block" && words.size() == 3) {
        // Block 0 is accepted here, unlike refuse-block and hangup-in-block, whose block numbers
        // start at 1.
        auto block = number(argument(2), 0, kMaxCount);
        if (!block && argument(2) != "off")
            return refused("silent-after-block takes a block number or off");
        loaderFaults.silentAfterBlock = block ? std::optional<int>(static_cast<int>(*block)) : std::nullopt;
    } else {
        return refused("unknown fault request (see termsim --help)");
    }
    // Only requests that reach this point are noted, as the words after "fault" joined by single
    // spaces; refusals, hangup and clear return before it.
    std::string description;
    for (size_t i = 1; i < words.size(); ++i)
        description += (i > 1 ? " " : "") + std::string(words[i]);
    note("fault " + description);
    return ok();
}

std::string Simulator::status() const {
    std::string text;
    // Each value is get's reply without its leading "OK ", giving "mode=... line=... " with a
    // space after each pair, and the fault descriptions follow; device, received, sent and
    // loader-idle are not among these keys.
    for (std::string_view key : {"mode", "line", "model", "firmware", "memory", "offhook", "protocol", "commits",
                                 "halves", "blocks", "refused"})
        text += std::string(key) + "=" + get(key).substr(3) + " ";
    return text + faults_.describe() + terminal_->replyFaults().describe();
}

} // namespace termsim
