/*
 * Translates between the modem driver's numeric codes and readable names. Controls and events each
 * have a fixed table searched in order. An unlisted control is named "unknown" and an unlisted
 * event "event". parseEvent tries the event names first, matched exactly, then falls back to a
 * number. isAgentReply picks out the four drop and add done or failed controls that vmodemd's play
 * command waits for.
 */
#include "modem_codes.h"

#include <charconv>

namespace vmodemd {

namespace {

struct Named {
    uint32_t code;
    std::string_view name;
};

constexpr Named kControls[] = {
    {kRegisterAgent, "register-agent"}, {kDropDone, "drop-done"},     {kDropFailed, "drop-failed"},
    {kAddDone, "add-done"},             {kAddFailed, "add-failed"},   {kRegisterPanel, "register-panel"},
    {kPanelShown, "panel-shown"},       {kPanelHidden, "panel-hidden"},
};

constexpr Named kEvents[] = {
    {kEventDrop, "drop"},     {kEventAdd, "add"},   {kEventStopAgent, "stop-agent"},
    {kEventCallWaitingOn, "cw-on"}, {kEventCallWaitingOff, "cw-off"},
    {kEventRx, "rx"},         {kEventTx, "tx"},     {kEventErr, "err"},
    {kEventDcd, "dcd"},       {kEventDsr, "dsr"},   {kEventOff, "off"},
    {kEventRes, "res"},       {kEventSus, "sus"},   {kEventStopPanel, "stop-panel"},
};

// A "0x" or "0X" prefix switches to hex, and the rest must be entirely digits of that base and fit
// 32 bits. For example, "0x0A" and "10" both give 10, while "0x", "1a", "+5" and "-1" give
// nothing.
std::optional<uint32_t> parseNumber(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::string_view controlName(uint32_t code) {
    for (const Named& control : kControls)
        if (control.code == code)
            return control.name;
    return "unknown";
}

bool isAgentReply(uint32_t code) {
    return code == kDropDone || code == kDropFailed || code == kAddDone || code == kAddFailed;
}

std::string_view eventName(uint32_t code) {
    for (const Named& event : kEvents)
        if (event.code == code)
            return event.name;
    return "event";
}

// Names are compared exactly, so "DCD" is not a name and then fails as a decimal number.
std::optional<uint32_t> parseEvent(std::string_view text) {
    for (const Named& event : kEvents)
        if (event.name == text)
            return event.code;
    return parseNumber(text);
}

} // namespace vmodemd
