/*
 * Answers the terminal's command-mode lines and DLE frames, reading and changing the shared
 * TerminalState. answerLine cuts a line down to its command, drops the leading AT and dispatches
 * the rest by name. Uploads arrive as two hex halves held in the state until a commit checks their
 * checksum and copies them into the record. Changes that matter beyond the answer itself are
 * flagged in CommandEffects for the caller.
 */
#include "command_interpreter.h"

#include "command_reader.h"
#include "hex_text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace termsim {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::string informationLine(std::string_view text) {
    // Each result or information line is wrapped in CR LF on both sides, so "OK" becomes
    // "\r\nOK\r\n".
    return std::string(kLineEnd) + std::string(text) + std::string(kLineEnd);
}

std::string ok() { return informationLine("OK"); }
std::string error() { return informationLine("ERROR"); }
std::string telephoneInUse() { return informationLine("ERROR1"); }
std::string tooLittleData() { return informationLine("ERROR2"); }
std::string checksumError() { return informationLine("ERROR3"); }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

constexpr std::array<std::pair<std::string_view, SwitchType>, 5> kSwitchDefaultCommands{{
    {"!101", SwitchType::Tdx1B},
    {"!102", SwitchType::Tdx10A},
    {"!103", SwitchType::KoreaTelecomTdx100},
    {"!104", SwitchType::Att},
    {"!111", SwitchType::HanaroTdx100},
}};

constexpr std::string_view kFirstHalf = "#DNA";
constexpr std::string_view kSecondHalf = "#DNB";
constexpr std::string_view kCommit = "#DN%";
constexpr std::string_view kDefaultsKeepingSwitchType = "#DNJH";

} // namespace

std::optional<std::string_view> commandOfLine(std::string_view line) {
    // Searches case-insensitively for the first "AT": "xxaTI" gives "aTI", and a line shorter than
    // two bytes gives nothing.
    for (size_t i = 0; i + 1 < line.size(); ++i)
        if (upper(line[i]) == 'A' && upper(line[i + 1]) == 'T')
            return line.substr(i);
    return std::nullopt;
}

std::string CommandInterpreter::answerLine(std::string_view line, CommandEffects& effects) {
    auto command = commandOfLine(line);
    if (!command)
        return {};
    // The two AT characters are dropped, so a bare "AT" reaches answerCommand as an empty body and
    // is answered OK.
    return answerCommand(command->substr(2), effects);
}

std::string CommandInterpreter::answerOverlongLine() { return error(); }

std::string CommandInterpreter::answerFrame(std::string_view content, CommandEffects& effects) {
    if (content == kLoaderAccessCommand) {
        effects.enterLoader = true;
        return "s";
    }
    // The answer to the framed check is itself framed: DLE DC1, the OK line, then DLE "1".
    if (equalsIgnoringCase(content, "AT\r"))
        return std::string{static_cast<char>(kDle), static_cast<char>(kDc1)} + ok() +
               std::string{static_cast<char>(kDle), kFrameEnd};
    return "u";
}

std::string CommandInterpreter::answerCommand(std::string_view body, CommandEffects& effects) {
    if (body.empty())
        return ok();
    if (equalsIgnoringCase(body, "#V"))
        return version();
    if (equalsIgnoringCase(body, "#R"))
        return memory();
    if (equalsIgnoringCase(body, "#I"))
        return identification();
    if (equalsIgnoringCase(body, "#LD"))
        return readRecord();
    // Keeps the switch type that byte 0 names, or the factory switch type when byte 0 names none.
    if (equalsIgnoringCase(body, kDefaultsKeepingSwitchType))
        return switchDefaults(switchTypeOf(state_.record).value_or(kFactorySwitchType), effects);
    // These commands are compared exactly, while the other commands ignore case.
    for (const auto& [command, switchType] : kSwitchDefaultCommands)
        if (body == command)
            return switchDefaults(switchType, effects);
    if (startsWithIgnoringCase(body, kFirstHalf))
        return receiveHalf(state_.firstHalf, body.substr(kFirstHalf.size()));
    if (startsWithIgnoringCase(body, kSecondHalf))
        return receiveHalf(state_.secondHalf, body.substr(kSecondHalf.size()));
    if (startsWithIgnoringCase(body, kCommit))
        return commit(body.substr(kCommit.size()), effects);
    if (equalsIgnoringCase(body, "B0") || equalsIgnoringCase(body, "B5")) {
        // Only the digit after B is kept, so B0 sets protocol 0 and B5 sets 5.
        state_.protocol = body[1] - '0';
        return ok();
    }
    return error();
}

std::string CommandInterpreter::version() const {
    return informationLine(state_.identity.firmware.digits()) + ok();
}

std::string CommandInterpreter::memory() const {
    bool fourMegabytes = state_.identity.memory == MemoryVariant::FourMegabytes;
    return informationLine(fourMegabytes ? "A040" : "A020") + ok();
}

std::string CommandInterpreter::identification() const {
    const ModelInfo& info = infoOf(state_.identity.model);
    if (!info.answersIdentification)
        return error();
    return informationLine(info.name) + ok();
}

std::string CommandInterpreter::readRecord() const {
    return toHexText(state_.record) + ok();
}

std::string CommandInterpreter::receiveHalf(std::optional<RecordHalf>& half, std::string_view hex) {
    // The half is dropped before any check, so a failed upload never leaves an old half behind.
    half.reset();
    if (state_.offHook)
        return telephoneInUse();
    // A half is 60 bytes, so fewer than 120 hex digits is too little data (ERROR2); digits that
    // decode badly or to another length give ERROR.
    if (hex.size() < 2 * kHalfSize)
        return tooLittleData();
    auto bytes = fromHexText(hex);
    if (!bytes || bytes->size() != kHalfSize)
        return error();
    half.emplace();
    std::copy(bytes->begin(), bytes->end(), half->begin());
    return ok();
}

std::string CommandInterpreter::commit(std::string_view checksumHex, CommandEffects& effects) {
    // Every commit ends the write: its halves are used or dropped.
    std::optional<RecordHalf> first = std::exchange(state_.firstHalf, std::nullopt);
    std::optional<RecordHalf> second = std::exchange(state_.secondHalf, std::nullopt);
    // Checks run in this order: telephone off hook gives ERROR1, a checksum that is not exactly
    // one hex byte gives ERROR, a missing half gives ERROR2, and a mismatch with the low 8 bits of
    // the 120-byte sum gives ERROR3.
    if (state_.offHook)
        return telephoneInUse();
    auto checksum = fromHexText(checksumHex);
    if (!checksum || checksum->size() != 1)
        return error();
    if (!first || !second)
        return tooLittleData();
    std::array<uint8_t, kWritableSize> written{};
    std::copy(first->begin(), first->end(), written.begin());
    std::copy(second->begin(), second->end(), written.begin() + kHalfSize);
    if (checksumOf(written) != checksum->front())
        return checksumError();
    // Only bytes 0 ... 119 change; the terminal's own bytes 120 ... 127 keep their values.
    std::copy(written.begin(), written.end(), state_.record.begin());
    ++state_.commits;
    effects.recordChanged = true;
    return ok();
}

std::string CommandInterpreter::switchDefaults(SwitchType switchType, CommandEffects& effects) {
    // Pending halves are dropped even when the telephone is off hook and the reset is refused.
    state_.firstHalf.reset();
    state_.secondHalf.reset();
    if (state_.offHook)
        return telephoneInUse();
    state_.record = factoryRecord(state_.identity.model, switchType);
    effects.recordChanged = true;
    return ok();
}

} // namespace termsim
