/*
 * Turns the simulator's argument list into a CommandLine. A leading "ctl" makes it a control
 * request built from the remaining words. Otherwise each argument is either a flag (--help, -h,
 * --pace, --in-loader) or a named option, whose value follows "=" or is the next argument.
 * applyOption checks each named value with the model, firmware, memory, COM-port or number parser
 * and stores it in ServeOptions. Any failure writes a message to *error and yields nothing, so
 * error must point to a string.
 */
#include "options.h"

#include <charconv>

namespace termsim {

namespace {

// Accepts only a whole decimal number inside [minimum, maximum]: "3000" gives 3000, while "", "
// 30", "+30" and "30s" give nothing. from_chars takes no leading space or plus sign, and it
// reports an out-of-range error for numbers too large for a long.
std::optional<long> parseNumber(std::string_view text, long minimum, long maximum) {
    long value = 0;
    auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check rejects trailing text: for "12x" from_chars stops at 'x' and reports no error,
    // so only the comparison with the end catches it.
    if (problem != std::errc() || end != text.data() + text.size() || value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

// Stores one named option's value in options, overwriting any earlier value, so a repeated option
// keeps its last value. An unknown name or a value its parser refuses gives false and a message.
// The caller then abandons the whole command line.
bool applyOption(ServeOptions& options, const std::string& name, const std::string& value, std::string* error) {
    if (name == "--model") {
        auto model = modelFromText(value);
        if (!model) {
            *error = "unknown model '" + value + "' (known: " + std::string(modelNames()) + ")";
            return false;
        }
        options.model = *model;
    } else if (name == "--firmware") {
        auto version = FirmwareVersion::parse(value);
        if (!version) {
            *error = "firmware version '" + value + "' is not like 2.62";
            return false;
        }
        options.firmware = *version;
    } else if (name == "--memory") {
        auto memory = memoryVariantFromText(value);
        if (!memory) {
            *error = "memory variant '" + value + "' is neither standard nor 4M";
            return false;
        }
        options.memory = *memory;
    } else if (name == "--record") {
        options.recordFile = value;
    } else if (name == "--transcript") {
        options.transcriptFile = value;
    } else if (name == "--flash") {
        options.flashFile = value;
    } else if (name == "--control") {
        options.controlSocket = value;
    } else if (name == "--com") {
        // The normalised name is stored, so "com2" and "\\.\COM2" both end up as "COM2"; an empty
        // result is the refusal.
        options.comPort = normalisedComPort(value);
        if (!options.comPort) {
            *error = "'" + value + "' is not one of COM1 to COM4";
            return false;
        }
    } else if (name == "--loader-idle") {
        // One millisecond up to one hour (3,600,000 ms); zero and negative times are refused.
        auto milliseconds = parseNumber(value, 1, 3'600'000);
        if (!milliseconds) {
            *error = "loader idle time '" + value + "' is not a number of milliseconds";
            return false;
        }
        options.loaderIdleTime = Milliseconds(*milliseconds);
    } else {
        *error = "unknown option '" + name + "'";
        return false;
    }
    return true;
}

// Builds the Control action. arguments[0] is "ctl", arguments[1] the socket and the rest the
// request, joined by single spaces: "ctl /tmp/s set offhook 1" gives socket "/tmp/s" and request
// "set offhook 1". Two arguments or fewer leave no request and give the usage message.
std::optional<CommandLine> parseControl(const std::vector<std::string>& arguments, std::string* error) {
    if (arguments.size() < 3) {
        *error = "usage: termsim ctl SOCKET REQUEST...";
        return std::nullopt;
    }
    CommandLine line;
    line.action = CommandLine::Action::Control;
    line.controlSocket = arguments[1];
    for (size_t i = 2; i < arguments.size(); ++i) {
        if (i > 2)
            line.controlRequest += ' ';
        line.controlRequest += arguments[i];
    }
    return line;
}

} // namespace

// Drops an optional four-character "\\.\" prefix, then requires exactly C, O and M in either case
// followed by a digit 1 to 4. "\\.\com3" gives "COM3"; "COM5", "COM10" and "COMX" give nothing.
std::optional<std::string> normalisedComPort(std::string_view name) {
    if (name.starts_with("\\\\.\\"))
        name.remove_prefix(4);
    if (name.size() != 4 || (name[0] != 'C' && name[0] != 'c') || (name[1] != 'O' && name[1] != 'o') ||
        (name[2] != 'M' && name[2] != 'm') || name[3] < '1' || name[3] > '4')
        return std::nullopt;
    return "COM" + std::string(1, name[3]);
}

// "ctl" counts only as the first argument; anywhere else it is an unexpected argument. --help or
// -h returns Help as soon as it is met, dropping options parsed so far and ignoring any after it.
// An invalid option before it has already failed the parse, though.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments, std::string* error) {
    if (!arguments.empty() && arguments[0] == "ctl")
        return parseControl(arguments, error);
    CommandLine line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (argument == "--pace") {
            line.serve.paced = true;
            continue;
        }
        if (argument == "--in-loader") {
            line.serve.inLoader = true;
            continue;
        }
        std::string name = argument, value;
        // "--model=QBX330DX" splits at the first '=', so a value may itself contain '='.
        // "--model=" passes an empty value on to applyOption.
        if (size_t equals = argument.find('='); argument.starts_with("--") && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        } else if (argument.starts_with("--") && i + 1 < arguments.size()) {
            // The next argument is taken as the value whatever it looks like, even "--pace". ++i
            // consumes it so the loop does not see it again. A bare "--model" as the last argument
            // falls to the "needs a value" branch.
            value = arguments[++i];
        } else {
            *error = argument.starts_with("--") ? "option '" + argument + "' needs a value"
                                                : "unexpected argument '" + argument + "'";
            return std::nullopt;
        }
        if (!applyOption(line.serve, name, value, error))
            return std::nullopt;
    }
    return line;
}

// Printed for the Help action. Its option list and defaults (QBX320D, 2.62, standard, 3000) match
// ServeOptions and the names handled in parseCommandLine and applyOption.
std::string helpText() {
    return R"(termsim: the Lumitra terminal's side of the serial line, on a pseudo-terminal.

Usage:
  termsim [OPTIONS]                 serve until SIGTERM or SIGINT
  termsim ctl SOCKET REQUEST...     send one control request, print the reply
  termsim --help

On start it prints the device path of the line (e.g. /dev/pts/3) as the first
line of standard output and the control socket as the second.

Options:
  --model NAME          QBX310D, QBX320D (default), QBX330DX, QP9000DLX, QBX150D,
                        QBX400D, or a model code (310, 320, 330, 190, 150)
  --firmware X.YY       firmware version answered to AT#V (default 2.62)
  --memory VARIANT      standard (default) or 4M, answered to AT#R
  --record FILE         keep the 128-byte configuration record in FILE (created
                        with factory values when missing, replaced atomically)
  --transcript FILE     append every byte both ways to FILE: ">> " from the PC,
                        "<< " to the PC, "## " events; \r \n \t \\ \xNN escapes
  --flash FILE          write the firmware blocks the loader accepts to FILE
  --pace                pace the line both ways at the rate the PC set on its
                        side: answers go out no faster, and a byte the PC
                        wrote counts as arrived no sooner than the line could
                        have carried it after the bytes before it
  --in-loader           start in the firmware loader, waiting for the start
                        byte (a terminal left there by a broken transfer)
  --control PATH        control socket (default $XDG_RUNTIME_DIR or /tmp,
                        termsim-PID.sock)
  --com COMn            also map the line as COMn of the current environment
                        (LUMITRA_ROOT); the link is removed on exit
  --loader-idle MS      idle time after which the firmware loader drops a
                        partial block and waits for the start byte (3000)

Control requests (reply "OK [value]" or "ERR message"; ctl prints the value
and exits 0, or prints the message and exits 1):
  ping
  status                        all of the state on one line
  get device|model|firmware|memory|offhook|protocol|record|mode|line|
      commits|halves|blocks|refused|received|sent|faults|loader-idle
                                record is 256 hex digits; mode is command,
                                loader-start, loader-blocks or hung-up; line is
                                open or closed (whether a PC holds the port);
                                received and sent count bytes on the line
  set offhook 0|1               a telephone in use refuses setting changes
  set firmware X.YY | memory standard|4M | model NAME | protocol 0|5
  set record HEX                replace the record (256 hex digits), stored
  set loader-idle MS
  set mode loader               enter the firmware loader (as the access
                                command does)
  fault silence on|off          answer nothing
  fault garbage N               put N noise bytes (0x80-0xFF) before answers
  fault delay MS                hold every answer back MS milliseconds
  fault truncate N|off          cut answers to N bytes
  fault overlong N              append N junk bytes ("JUNK...") to answers
  fault reply COMMAND RESULT [N]
                                answer the next N (1) command lines whose
                                command starts with COMMAND (from "AT" on, case
                                ignored; the longest COMMAND set wins) with
                                CR LF RESULT CR LF, without carrying them out;
                                e.g. "fault reply AT#DN% ERROR3" answers the
                                next commit ERROR3 and changes nothing. RESULT
                                may use the transcript's escapes (\x20 for a
                                space); N 0 withdraws. Other faults still
                                shape the reply
  fault refuse-block K N        answer "u" to firmware block K (from 1) N times
  fault silent-after-block K|off  no loader verdicts after block K
  fault hangup-in-block K [N]   hang up once block K has brought N bytes
                                (default 513, mid-block); K off withdraws
  fault hangup                  close the line for good
  fault clear                   all faults off (a hang-up stays)
  power-cycle                   leave the loader; run the firmware loaded
                                (AT#V then answers the version in the last
                                two bytes of the last block accepted)

Examples:
  termsim --model QBX330DX --record /tmp/rec.bin --com COM2
  termsim ctl /tmp/termsim-1234.sock set offhook 1
  termsim ctl /tmp/termsim-1234.sock get record
  termsim ctl /tmp/termsim-1234.sock fault reply AT#DN% ERROR3
)";
}

} // namespace termsim
