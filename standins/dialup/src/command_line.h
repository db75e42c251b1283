#pragma once
// The stand-in's command line:
//   dialup connect ENTRY DEVICE CHANNELS [--type ISDN|modem] [--delay MS | --never] [--english]
//   dialup list
//   dialup fail CODE | none
//   dialup --help

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dialup {

inline constexpr std::chrono::milliseconds kDefaultChangeDelay{500};
inline constexpr std::chrono::milliseconds kLongestChangeDelay{600000};

struct HelpCommand {};

struct ConnectCommand {
    std::string entryName;
    std::string deviceName;
    std::string deviceType = "ISDN";
    int channels = 1;
    // How long a channel change takes; nothing when changes never land.
    std::optional<std::chrono::milliseconds> changeDelay = kDefaultChangeDelay;
    bool english = false;
};

struct ListCommand {};

struct FailCommand {
    std::optional<unsigned> error; // nothing clears the failure
};

using Command = std::variant<HelpCommand, ConnectCommand, ListCommand, FailCommand>;

struct UsageError {
    std::string message;
};

std::variant<Command, UsageError> parseCommandLine(const std::vector<std::string_view>& arguments);

extern const char* const kUsage;

} // namespace dialup
