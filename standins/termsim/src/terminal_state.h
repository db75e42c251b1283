#pragma once
// What the terminal is and what it keeps while it runs.

#include "config_record.h"
#include "firmware_version.h"
#include "terminal_model.h"

#include <optional>
#include <string_view>

namespace termsim {

enum class MemoryVariant { Standard, FourMegabytes };

std::optional<MemoryVariant> memoryVariantFromText(std::string_view text);  // "standard", "4M"
std::string_view textOf(MemoryVariant variant);

struct Identity {
    Model model;
    FirmwareVersion firmware;
    MemoryVariant memory;
};

struct TerminalState {
    Identity identity;
    ConfigRecord record;
    bool offHook = false;  // a telephone is in use: no settings can change
    int protocol = 0;      // the last protocol selection, 0 or 5
    // The halves of a configuration write received since the last commit.
    std::optional<RecordHalf> firstHalf;
    std::optional<RecordHalf> secondHalf;
    unsigned commits = 0;  // records committed since start
};

} // namespace termsim
