#pragma once
// What the upgrade program knows for the length of its run: the model
// chosen, the terminal's memory variant, the versions of the firmware in the
// terminal and of the image, and the port the loader is reached on. One
// object per run, shared by detection, download and the FTP update.

#include <string>

#include "lumitra/wload30d/model_table.h"

namespace lumitra::wload30d {

// Version texts are kept to this many characters.
inline constexpr std::size_t kVersionTextLimit = 31;

struct UpgradeState {
    int selectedModel = kNoModel;
    MemoryVariant memory = MemoryVariant::Standard;
    std::string romVersion;    // from the terminal ("2.62"), empty until read
    std::string imageVersion;  // from the image's last two bytes ("2.05")
    bool oldRom = false;       // the terminal runs 2.00 or a 1.x firmware
    // "AttachedTo" of the terminal, remembered by every query: the port the
    // download opens.
    std::string loaderPortName;
    // The hardware key found by the last model look-up (empty when none).
    std::string hardwareKey;
    // The Windows directory of the running program, where images and the
    // version list are read.
    std::string programDirectory;
    // Whether the start-up probe heard the terminal.
    bool dataReceived = false;
};

// Whether a firmware version text marks an old firmware: "2.00" or "1."
// anywhere in it.
bool isOldRom(std::string_view romVersion);

// Compares two version texts character by character, ignoring case, as a C
// library's case-blind string comparison does: <0, 0 or >0.
int compareVersionTexts(std::string_view a, std::string_view b);

} // namespace lumitra::wload30d
