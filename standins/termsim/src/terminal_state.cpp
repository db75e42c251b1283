/*
 * Converts the memory variant to and from the text used by options and control requests.
 */
#include "terminal_state.h"

namespace termsim {

std::optional<MemoryVariant> memoryVariantFromText(std::string_view text) {
    if (text == "standard")
        return MemoryVariant::Standard;
    // Only these spellings parse; "Standard" is rejected.
    if (text == "4M" || text == "4m")
        return MemoryVariant::FourMegabytes;
    return std::nullopt;
}

std::string_view textOf(MemoryVariant variant) {
    return variant == MemoryVariant::FourMegabytes ? "4M" : "standard";
}

} // namespace termsim
