#pragma once
// The simulator's command line.

#include "clock.h"
#include "firmware_version.h"
#include "terminal_model.h"
#include "terminal_state.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace termsim {

struct ServeOptions {
    Model model = Model::QBX320D;
    FirmwareVersion firmware = *FirmwareVersion::parse("2.62");
    MemoryVariant memory = MemoryVariant::Standard;
    std::optional<std::filesystem::path> recordFile;
    std::optional<std::filesystem::path> transcriptFile;
    std::optional<std::filesystem::path> flashFile;
    std::optional<std::filesystem::path> controlSocket;
    std::optional<std::string> comPort;  // "COM1" ... "COM4"
    bool paced = false;
    bool inLoader = false;  // start in the firmware loader
    Milliseconds loaderIdleTime{3000};
};

struct CommandLine {
    enum class Action { Serve, Control, Help };
    Action action = Action::Serve;
    ServeOptions serve;
    std::filesystem::path controlSocket;  // for Control
    std::string controlRequest;           // for Control
};

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments, std::string* error);

std::string helpText();

// "COM2", "com2" or "\\.\COM2" as "COM2"; nothing for anything else.
std::optional<std::string> normalisedComPort(std::string_view name);

} // namespace termsim
