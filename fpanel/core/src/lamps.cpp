/*
 * Answers lookups over the kLamps table: a lamp's entry, the lamp behind a control, whether a
 * lamp's bit is set in an LED state, and a space-separated list of the lit lamps' names.
 */
#include "lumitra/fpanel/lamps.h"

namespace lumitra::fpanel {

const LampInfo& lampInfo(Lamp lamp) {
    for (const LampInfo& info : kLamps)
        if (info.lamp == lamp)
            return info;
    // A lamp missing from the table falls back to its first entry, so a reference is returned in
    // every case.
    return kLamps.front();
}

std::optional<Lamp> lampOfControl(int controlId) {
    for (const LampInfo& info : kLamps)
        if (info.controlId == controlId)
            return info.lamp;
    return std::nullopt;
}

bool lampLit(LedState state, Lamp lamp) { return (state & lampInfo(lamp).bit) != 0; }

bool lampImageShownAtStart(Lamp lamp) { return lamp != Lamp::Dsr; }

std::string lampNames(LedState state) {
    std::string names;
    for (const LampInfo& info : kLamps) {
        // RTS and CTS never appear in the list, and an empty result is shown as "-".
        if (info.lamp == Lamp::Rts || info.lamp == Lamp::Cts || !(state & info.bit))
            continue;
        if (!names.empty())
            names += ' ';
        names += info.name;
    }
    return names.empty() ? "-" : names;
}

} // namespace lumitra::fpanel
