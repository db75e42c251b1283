/*
 * Dispatches one lumictl command line: the first argument picks the command, the rest are parsed
 * here into options, and a malformed argument ends with a message on standard error and status 64
 * before the command runs. Each subparser gets the whole argument vector and starts reading at
 * index 1, or at 2 for config, after its subcommand. The help text describes the commands and exit
 * statuses, so it has to be kept in step with exit_status.h and with the parsers below.
 */
#include "lumitra/lumictl/command_line.h"

#include <charconv>
#include <ostream>

#include "lumitra/lumictl/check_command.h"
#include "lumitra/lumictl/events_command.h"
#include "lumitra/lumictl/exit_status.h"
#include "lumitra/lumictl/info_command.h"
#include "lumitra/lumictl/settings.h"
#include "lumitra/lumictl/upgrade_command.h"

namespace lumitra::lumictl {

// A raw string literal with the HELP delimiter, so quotes, backslashes and the Korean text need no
// escaping; it is printed exactly as written.
const char* const kHelp = R"HELP(usage: lumictl COMMAND [ARGS]

The Lumitra ISDN terminal from the command line, in the environment named by
LUMITRA_ROOT (default $XDG_DATA_HOME/lumitra or ~/.local/share/lumitra): the
same registry, COM ports and port lock as the suite's programs, so it never
talks over one of them that holds the port.

  info [--json]
        the model (registry and "AT#I"), port, firmware version, memory
        variant, and the image file an upgrade would load with its version
  config show [--json]
        the configuration record's settings, in the words of the dialogs
  config set NAME=VALUE ...
        change settings and write the record as the configuration program's
        save does; every name and value is checked before anything is sent
  config backup FILE
        keep the record in FILE (text: model, date, checksum, record)
  config restore FILE
        write the record of FILE back; refused for another model's file or a
        damaged one
  upgrade [IMAGE] [--password TEXT] [--yes] [--resume [--memory 4M]]
        load a firmware image (by default the model's image in C:\SQBXISDN);
        asks for the upgrade password and a confirmation unless given.
        Ctrl-C stops the transfer with the terminal left in its loader;
        --resume then sends the image again from its first block (재실행)
  check [--model MODEL]...
        the installation checker's report; the status tells ready or not
  events [--count N]
        follow the driver's line events and print the panel's lamps after
        each ("DCD B1 RX"); ends on Ctrl-C, after N events, or event 101
  settings
        every setting name of any model, one a line (the shell completion
        reads them)
  help  this text

Results go to standard output, messages to standard error.

Settings (config show lists those of the terminal attached):
  switch-type      tdx-10a, tdx-1b, kt-tdx-100, att, hanaro-tdx-100
  dialling         enbloc, overlap          codec       a-law, u-law
  call-waiting-tone off, port1, port2, both korvanis    off, pc1, aux (QBX330DX)
  listening-volume, speaking-volume 1-16 (QBX150D: listening-volume 1-3)
  phone-port-volume, handset-volume, speakerphone-volume, ring-volume 1-5 (QP9000DLX)
  sub-numbers      on, off                  sub-number1, sub-number2   up to 4 digits
  number-service   on, off                  port-use    both, port1 (service off)
  number1..number8 up to 16 digits          ring1..ring8  1-5, - for none (QP9000DLX
                                                          numbers 1-4 also 0)
  pc-column        first, second (hanaro-tdx-100)   telephone-number  up to 16 digits
Values may also be given in the dialogs' words ("하나로통신(TDX-100)").

Exit statuses:
   0  done; check: ready               1  check: not ready
  64  bad command line, unknown setting or value out of range
  65  record file damaged or made for another model; image not whole blocks
  66  file cannot be read (record file, image)
  69  terminal not installed, port busy, no answer, driver not served
  70  internal error                   73  record file cannot be written
  74  the line failed during a transfer
  75  the terminal refused for now (telephone in use), or an upgrade stopped
      with the terminal in its loader (resume it with --resume)
  76  the terminal answered ERROR2, ERROR3 or something unknown
  77  wrong upgrade password, or the upgrade not confirmed
)HELP";

namespace {

// Always returns kExitUsage so that callers can return its result directly.
int usage(Output output, const std::string& message) {
    output.err << "lumictl: " << message << "\nlumictl: see lumictl --help\n";
    return kExitUsage;
}

// Takes "--json" when it is the only argument left.
bool jsonOption(const std::vector<std::string>& rest, bool* valid) {
    *valid = rest.empty() || (rest.size() == 1 && rest[0] == "--json");
    // valid is true for no argument or exactly "--json", and false for anything else, such as
    // {"--json", "x"}; callers use the result only when valid is true.
    return rest.size() == 1 && rest[0] == "--json";
}

int runConfig(const std::vector<std::string>& arguments, Output output) {
    // arguments[0] is "config", so fewer than two arguments means there is no subcommand.
    if (arguments.size() < 2)
        return usage(output, "config needs show, set, backup or restore");
    const std::string& what = arguments[1];
    // Safe because the size is at least 2 here; for a bare subcommand, begin() + 2 equals end()
    // and rest is empty.
    const std::vector<std::string> rest(arguments.begin() + 2, arguments.end());
    if (what == "show") {
        bool valid = false;
        const bool json = jsonOption(rest, &valid);
        return valid ? configShow(json, output) : usage(output, "config show takes only --json");
    }
    // The assignments are passed through as they are: this parser neither checks them nor refuses
    // an empty list.
    if (what == "set")
        return configSet(rest, output);
    if (what == "backup" || what == "restore") {
        // A missing FILE, an extra argument and an empty FILE string are all refused.
        if (rest.size() != 1 || rest[0].empty())
            return usage(output, "config " + what + " takes one FILE");
        return what == "backup" ? configBackup(rest[0], output) : configRestore(rest[0], output);
    }
    return usage(output, "unknown config command '" + what + "'");
}

int runUpgrade(const std::vector<std::string>& arguments, Output output) {
    UpgradeOptions options;
    // Options may come in any order; a later --password or --memory overrides an earlier one,
    // while only the first bare word becomes the image and a second one falls through to the
    // unknown-argument branch.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A --password with no argument after it is not taken here; it starts with '-' and so ends
        // as an unknown argument, as does a trailing --memory.
        if (argument == "--password" && i + 1 < arguments.size()) {
            options.password = arguments[++i];
        } else if (argument.rfind("--password=", 0) == 0) {
            // 11 is the length of "--password=", so "--password=" alone sets an empty password
            // rather than none.
            options.password = argument.substr(11);
        } else if (argument == "--yes" || argument == "-y") {
            options.yes = true;
        } else if (argument == "--resume") {
            options.resume = true;
        } else if (argument == "--memory" && i + 1 < arguments.size()) {
            const std::string& memory = arguments[++i];
            if (memory != "4M" && memory != "standard")
                return usage(output, "--memory takes 4M or standard");
            options.fourMegabytes = memory == "4M";
        } else if (!argument.empty() && argument[0] != '-' && !options.image) {
            options.image = argument;
        } else {
            return usage(output, "unknown upgrade argument '" + argument + "'");
        }
    }
    // Checked after the loop so the order of --memory and --resume does not matter; "--memory
    // standard" without --resume passes because it leaves fourMegabytes false.
    if (options.fourMegabytes && !options.resume)
        return usage(output, "--memory goes with --resume (an upgrade asks the terminal)");
    return upgrade(options, output);
}

int runCheck(const std::vector<std::string>& arguments, Output output) {
    std::vector<std::string> models;
    // Only repeated "--model NAME" pairs are accepted. A name is checked later by check, which
    // refuses an unknown one with the same usage status.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--model" && i + 1 < arguments.size())
            models.push_back(arguments[++i]);
        else
            return usage(output, "unknown check argument '" + arguments[i] + "'");
    }
    return check(models, output);
}

int runEvents(const std::vector<std::string>& arguments, Output output) {
    std::optional<int> count;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--count" && i + 1 < arguments.size()) {
            const std::string& text = arguments[++i];
            int value = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            // from_chars must consume the whole text, so "5x", "" and "+5" fail; a value past
            // int's range fails with an error, and a value such as "-3" parses but is below 1.
            if (error != std::errc{} || end != text.data() + text.size() || value < 1)
                return usage(output, "--count takes a number of events, 1 or more");
            count = value;
        } else {
            return usage(output, "unknown events argument '" + arguments[i] + "'");
        }
    }
    return events(count, output);
}

} // namespace

int runCommandLine(const std::vector<std::string>& arguments, Output output) {
    // The program name is already stripped, so arguments[0] is the command.
    if (arguments.empty())
        return usage(output, "a command is needed");
    const std::string& command = arguments[0];
    if (command == "help" || command == "--help" || command == "-h") {
        output.out << kHelp;
        return kExitOk;
    }
    if (command == "info") {
        bool valid = false;
        // Builds the remaining arguments in place; info follows the same --json rule as config
        // show.
        const bool json = jsonOption({arguments.begin() + 1, arguments.end()}, &valid);
        return valid ? info(json, output) : usage(output, "info takes only --json");
    }
    if (command == "config")
        return runConfig(arguments, output);
    if (command == "upgrade")
        return runUpgrade(arguments, output);
    if (command == "check")
        return runCheck(arguments, output);
    if (command == "events")
        return runEvents(arguments, output);
    if (command == "settings") {
        // For the shell completion: every setting name, one a line.
        for (const std::string& name : allSettingNames())
            output.out << name << "\n";
        return kExitOk;
    }
    // An option placed before the command, such as "--json info", also lands here as an unknown
    // command.
    return usage(output, "unknown command '" + command + "'");
}

} // namespace lumitra::lumictl
