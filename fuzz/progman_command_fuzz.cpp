// Execute data sent to the Program Manager service by any local program:
// parsed all or nothing, trailing zero bytes ignored.

#include "commands.h"
#include "property.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using namespace lumitra::progman;

namespace {

const std::vector<Command>* commandsOf(const std::variant<std::vector<Command>, ParseError>& result) {
    return std::get_if<std::vector<Command>>(&result);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = parseCommands(text);
    const auto* commands = commandsOf(parsed);
    if (!commands) {
        FUZZ_PROPERTY(!std::get<ParseError>(parsed).reason.empty());
        return 0;
    }
    for (const Command& command : *commands)
        FUZZ_PROPERTY(!describe(command).empty());

    // One bad command spoils the whole data.
    const auto spoiled = parseCommands(std::string(text) + "[");
    FUZZ_PROPERTY(commandsOf(spoiled) == nullptr || text.find('\0') != std::string_view::npos);

    // The terminator is ignored.
    const auto terminated = parseCommands(std::string(text) + std::string(1, '\0'));
    const auto* again = commandsOf(terminated);
    FUZZ_PROPERTY(again && again->size() == commands->size());

    // Two valid runs of commands in a row are both carried.
    if (text.find('\0') == std::string_view::npos) {
        const auto doubled = parseCommands(std::string(text) + std::string(text));
        const auto* both = commandsOf(doubled);
        FUZZ_PROPERTY(both && both->size() == 2 * commands->size());
    }
    return 0;
}
