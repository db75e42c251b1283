#pragma once
// The terminal's command set in command mode: each command line gives one
// answer, the bytes the terminal sends back, ending with its final result
// line (CR LF, "OK" or "ERROR", "ERROR1", "ERROR2", "ERROR3", CR LF).
// Lines without "AT" are noise and get no answer.

#include "terminal_state.h"

#include <optional>
#include <string>
#include <string_view>

namespace termsim {

// The loader's access command; it travels only inside a DLE frame.
inline constexpr std::string_view kLoaderAccessCommand = "BF*&~^%$#+!)(~^*\r";

// The command a line carries, from its "AT" on (what comes before is line
// noise); nothing for a line without "AT".
std::optional<std::string_view> commandOfLine(std::string_view line);

struct CommandEffects {
    bool recordChanged = false;
    bool enterLoader = false;
};

class CommandInterpreter {
public:
    explicit CommandInterpreter(TerminalState& state) : state_(state) {}

    std::string answerLine(std::string_view line, CommandEffects& effects);
    // A DLE frame, the door to the loader: the framed check "AT" CR is
    // answered OK in a frame, the access command enters the loader ("s"),
    // anything else is refused ("u").
    std::string answerFrame(std::string_view content, CommandEffects& effects);
    std::string answerOverlongLine();

private:
    std::string answerCommand(std::string_view body, CommandEffects& effects);
    std::string version() const;
    std::string memory() const;
    std::string identification() const;
    std::string readRecord() const;
    std::string receiveHalf(std::optional<RecordHalf>& half, std::string_view hex);
    std::string commit(std::string_view checksumHex, CommandEffects& effects);
    std::string switchDefaults(SwitchType switchType, CommandEffects& effects);

    TerminalState& state_;
};

} // namespace termsim
