#pragma once
// What the main dialog and its pages share for one run of the program: the
// configuration state, the terminal's hardware key, and whether a page has
// filled yet (the first fill starts the trace file and reads the
// configuration afresh).

#include <string>

#include "lumitra/devicelink/switch_defaults.h"
#include "lumitra/sqbxdset/config_state.h"
#include "lumitra/sqbxdset/config_transfer.h"

namespace lumitra::sqbxdset {

// The trace file of the program.
inline constexpr std::string_view kTraceFile = "c:\\ttt.txt";

class Session {
public:
    ConfigState state;
    // The model's hardware key from the model lookup at start-up; empty when
    // no model is known.
    std::string hardwareKey;
    ConfigGetBudgets budgets;

    bool anyPageFilled() const { return anyPageFilled_; }

    // The read of a page's first fill: the first one starts the trace file
    // and reads the record again; later ones do nothing.
    void readOnFirstFill();
    // The read of the defaults button: the terminal loads the defaults of the
    // switch type `page` shows (or "AT#DNJH" without a page), then the record
    // is read.
    void readWithDefaults(const devicelink::SwitchTypeSelection* page);
    // The read made at start-up, before any page exists.
    void readAtStartUp();

    // "AttachedTo" of instance 0 from the current port index.
    void writeAttachedTo() const;

private:
    bool anyPageFilled_ = false;
};

}  // namespace lumitra::sqbxdset
