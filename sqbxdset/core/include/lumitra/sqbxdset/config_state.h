#pragma once
// What the program knows of the terminal's configuration between reading it
// and saving it: the record last read, the working settings the pages edit,
// and the flags that steer the pages. One per program run, shared by the main
// dialog and its pages.

#include <optional>

#include "lumitra/sqbxdset/config_record.h"
#include "lumitra/sqbxdset/page_variant.h"
#include "lumitra/sqbxdset/working_settings.h"

namespace lumitra::sqbxdset {

struct ConfigState {
    // Set once at start-up from the model lookup.
    PageVariant variant = PageVariant::Standard;
    // Empty until the first successful read; then refilled by every one.
    std::optional<WorkingSettings> settings;
    // Replaced only by a successful read; the record a save is built over.
    ConfigRecord lastRead{};
    // `RecordLoaded`: the last read succeeded.
    bool recordLoaded = false;
    // `OperatorSwitchType`: 4 when the line belongs to 하나로통신, else 0 ... 3.
    int operatorSwitchType = 0;
    // The terminal's COM port, 0 ... 3 from "AttachedTo", -1 when unknown: set
    // by every read, shown and changed by the advanced settings, written back
    // to "AttachedTo" by the save.
    int portIndex = -1;

    bool isHanaroLine() const { return operatorSwitchType == kHanaroSwitchType; }
};

}  // namespace lumitra::sqbxdset
