/*
 * Turns the arguments, verb first, into one of four commands or into a usage error that carries a
 * message, with kUsage as the help text. connect accepts its options anywhere among its three
 * positional words. An option that needs a value takes the next argument. Numbers are parsed
 * strictly: the whole text must be an in-range number of the requested type.
 */
#include "command_line.h"

#include <charconv>

namespace dialup {

const char* const kUsage =
    "Usage:\n"
    "  dialup connect ENTRY DEVICE CHANNELS [--type ISDN|modem] [--delay MS | --never] [--english]\n"
    "      Brings up a dial-up connection of phone-book entry ENTRY on the device named\n"
    "      DEVICE with CHANNELS (1 or 2) B channels, and shows its status window\n"
    "      (\"ENTRY에 연결됨\", or \"Connected to ENTRY\" with --english) until the\n"
    "      connection is hung up or the program is ended. Control 1022 shows the\n"
    "      channel count; commands 1019 and 1020 add and drop a channel, which takes\n"
    "      MS milliseconds (500 by default) or never happens with --never.\n"
    "  dialup list\n"
    "      Lists the active connections: entry, device type and device name.\n"
    "  dialup fail CODE | none\n"
    "      Makes every enumeration of the connections fail with error CODE, or\n"
    "      lets it work again.\n"
    "  dialup --help\n"
    "The environment is the one LUMITRA_ROOT names.\n";

namespace {

template <typename Number>
std::optional<Number> parseNumber(std::string_view text) {
    Number value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::string> deviceTypeNamed(std::string_view text) {
    // Folds only ASCII capitals, so "Isdn" and "MODEM" match. The returned spelling is the
    // canonical one.
    auto lower = [](std::string_view word) {
        std::string folded(word);
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return folded;
    };
    std::string folded = lower(text);
    if (folded == "isdn")
        return "ISDN";
    if (folded == "modem")
        return "modem";
    return std::nullopt;
}

std::variant<Command, UsageError> parseConnect(const std::vector<std::string_view>& arguments) {
    std::vector<std::string_view> positional;
    ConnectCommand command;
    bool delayGiven = false, neverGiven = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string_view word = arguments[i];
        // value() moves i past the option's argument so the loop does not read it again as a word.
        // At the end of the list it returns nothing, and the option is reported as missing its
        // value.
        auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++i];
        };
        if (word == "--english") {
            command.english = true;
        } else if (word == "--never") {
            neverGiven = true;
            // With no delay, changes never land. The two flags are remembered so that --delay and
            // --never together are refused in either order.
            command.changeDelay.reset();
        } else if (word == "--delay") {
            auto text = value();
            auto milliseconds = text ? parseNumber<long long>(*text) : std::nullopt;
            // The limit is kLongestChangeDelay. Negative numbers, non-numbers and values outside
            // long long's range all get the same message.
            if (!milliseconds || *milliseconds < 0 || *milliseconds > kLongestChangeDelay.count())
                return UsageError{"--delay needs a number of milliseconds from 0 to 600000"};
            delayGiven = true;
            command.changeDelay = std::chrono::milliseconds(*milliseconds);
        } else if (word == "--type") {
            auto text = value();
            auto type = text ? deviceTypeNamed(*text) : std::nullopt;
            if (!type)
                return UsageError{"--type needs ISDN or modem"};
            command.deviceType = *type;
        } else if (word.starts_with("--")) {
            return UsageError{"unknown option " + std::string(word)};
        } else {
            positional.push_back(word);
        }
    }
    if (delayGiven && neverGiven)
        return UsageError{"--delay and --never exclude each other"};
    if (positional.size() != 3)
        return UsageError{"connect needs ENTRY, DEVICE and CHANNELS"};
    command.entryName = positional[0];
    command.deviceName = positional[1];
    // CHANNELS is compared as text, so "01" and "2.0" are refused.
    if (positional[2] != "1" && positional[2] != "2")
        return UsageError{"CHANNELS must be 1 or 2"};
    command.channels = positional[2] == "1" ? 1 : 2;
    return Command{command};
}

std::variant<Command, UsageError> parseFail(const std::vector<std::string_view>& arguments) {
    if (arguments.size() != 2)
        return UsageError{"fail needs CODE or none"};
    // "none" leaves error empty, which clears the failure. A number must be positive, so "0" is
    // refused along with anything that unsigned parsing rejects.
    if (arguments[1] == "none")
        return Command{FailCommand{}};
    auto code = parseNumber<unsigned>(arguments[1]);
    if (!code || *code == 0)
        return UsageError{"CODE must be a positive error number"};
    return Command{FailCommand{*code}};
}

} // namespace

std::variant<Command, UsageError> parseCommandLine(const std::vector<std::string_view>& arguments) {
    if (arguments.empty())
        return UsageError{"a command is needed"};
    std::string_view verb = arguments[0];
    // Help is recognised only as the verb. After connect, --help is an unknown option.
    if (verb == "--help" || verb == "-h" || verb == "help")
        return Command{HelpCommand{}};
    if (verb == "connect")
        return parseConnect(arguments);
    if (verb == "list") {
        if (arguments.size() != 1)
            return UsageError{"list takes no arguments"};
        return Command{ListCommand{}};
    }
    if (verb == "fail")
        return parseFail(arguments);
    return UsageError{"unknown command " + std::string(verb)};
}

} // namespace dialup
