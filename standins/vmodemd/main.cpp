// vmodemd: the stand-in for the terminal's virtual modem driver. It serves the
// driver's devices in the environment, takes the registrations and replies of
// the link agent and the panel, logs every control it receives, delivers line
// events on request and plays scripted call scenarios.

#include "modem_codes.h"
#include "modem_files.h"
#include "modem_server.h"
#include "scenarios.h"
#include "standin_client.h"

#include "lumitra/platform/device.h"
#include "lumitra/platform/environment.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace vmodemd {
namespace {

using Arguments = std::vector<std::string>;
using Clock = std::chrono::steady_clock;
using lumitra::platform::Environment;

// Process exit codes, matching the exit status described in the help text.
enum Exit : int { kOk = 0, kFailed = 1, kUsage = 2 };

const char* const kHelp = R"(usage: vmodemd COMMAND [ARGS]

The stand-in for the terminal's virtual modem driver, in the environment named
by LUMITRA_ROOT (default $XDG_DATA_HOME/lumitra or ~/.local/share/lumitra).

  serve [--refuse agent|panel|all]
          serve the devices \\.\SQBXMODM, \\.\XQBXMODM, \\.\QBXMODEM,
          \\.\IQBXMODM and \\.\DQBXMODM until stopped (vmodemd stop, SIGTERM or
          SIGINT); --refuse answers the named registrations with 0
  event CODE [--to agent|panel|all] [--device NAME]
          deliver a driver event to the registered clients (default: all of
          them, on every device); CODE is a number (10, 0x0A) or a name
  play SCENARIO [--pace MS] [--count N] [--reply-timeout MS]
          deliver a scenario's events, MS apart (default 500); after event 1
          or 2 wait for the agent's reply (default up to 11000 ms); --count is
          the number of RX/TX pairs where the scenario has activity (default 3)
  log     print the controls the devices received, one a line:
          code, name, device ("0x0022000B drop-done SQBXMODM")
  status  print the devices served and the registered clients
  stop    stop the running server

Event names: drop 1, add 2, stop-agent 3, cw-on 4, cw-off 5, rx 7, tx 8,
err 9, dcd 10, dsr 11, off 12, res 13, sus 14, stop-panel 101.

The agent is handed the event code; a panel is handed an 8-byte parameter
block whose first byte is the code.

The log is run/vmodemd.log in the environment; it is kept across runs.

Exit status: 0 done, 1 failed (no server running, cannot serve), 2 bad
arguments.
)";

// Reports a bad command line on stderr with a pointer to --help and yields 2 for main to return.
int usageError(const std::string& message) {
    std::fprintf(stderr, "vmodemd: %s\n(see vmodemd --help)\n", message.c_str());
    return kUsage;
}

// Reports a runtime failure on stderr and yields 1.
int failure(const std::string& message) {
    std::fprintf(stderr, "vmodemd: %s\n", message.c_str());
    return kFailed;
}

// Accepts only plain unsigned decimal text covering the whole string. For example, "500" gives
// 500, while "", "-1", "0x10", "12ms" and values too large for unsigned give nothing.
std::optional<unsigned> parseCount(const std::string& text) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Splits "--name VALUE" options off the words; nothing on a malformed option.
struct Options {
    // Arguments that do not start with "--", kept in order.
    Arguments words;
    // Option name without its dashes mapped to its value; a repeated option keeps the last value.
    std::map<std::string, std::string> values;
};

// Each "--name" must be in `known` and be followed by a value, which is taken as-is even if it
// starts with "--". For example, {"--refuse", "all"} gives values {refuse: all}, while a trailing
// "--refuse" or an unknown "--x" rejects the whole line.
std::optional<Options> parseOptions(const Arguments& args, std::initializer_list<std::string_view> known) {
    Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        if (!args[i].starts_with("--")) {
            options.words.push_back(args[i]);
            continue;
        }
        std::string name = args[i].substr(2);
        if (std::find(known.begin(), known.end(), name) == known.end() || i + 1 >= args.size())
            return std::nullopt;
        options.values[name] = args[++i];
    }
    return options;
}

// Maps the --to and --refuse words to recipient masks; any other word, including a different case,
// gives nothing.
std::optional<uint32_t> parseRecipients(const std::string& text) {
    if (text == "agent")
        return kToAgents;
    if (text == "panel")
        return kToPanels;
    if (text == "all")
        return kToAll;
    return std::nullopt;
}

// Read by the signal handler, so it is atomic. It is null before the server runs and after run()
// returns, so a signal then stops nothing.
std::atomic<ModemServer*> runningServer{nullptr};

void stopOnSignal(int) {
    if (ModemServer* server = runningServer.load())
        server->stop();
}

// The server starts with both signals blocked. The pointer is published and the handler installed
// before unblocking, so a SIGTERM that arrives during start() is held and then delivered once it
// can stop the running server.
int commandServe(const Arguments& args) {
    auto options = parseOptions(args, {"refuse"});
    if (!options || !options->words.empty())
        return usageError("serve takes only --refuse agent|panel|all");
    ServeOptions serveOptions;
    if (auto refuse = options->values.find("refuse"); refuse != options->values.end()) {
        auto refused = parseRecipients(refuse->second);
        if (!refused)
            return usageError("--refuse takes agent, panel or all");
        // Each refuse flag is set from its own bit of the parsed mask.
        serveOptions.refuseAgents = *refused & kToAgents;
        serveOptions.refusePanels = *refused & kToPanels;
    }
    // A stop signal that comes while the server is starting (its devices can
    // be seen before it runs) waits, blocked, until the handler is in place.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    ::sigprocmask(SIG_BLOCK, &stopSignals, nullptr);

    const Environment& environment = Environment::current();
    // The server lives on this stack frame; runningServer points at it only while run() can be
    // interrupted.
    ModemServer server(environment, serveOptions);
    if (auto problem = server.start())
        return failure(*problem);

    // Set before the handler is installed and signals unblocked, so a pending signal finds the
    // server.
    runningServer = &server;
    struct sigaction action {};
    action.sa_handler = stopOnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigprocmask(SIG_UNBLOCK, &stopSignals, nullptr);
    std::printf("vmodemd: serving the modem devices in %s\n", environment.root().c_str());
    std::fflush(stdout);
    // Blocks until stop() is called by a signal or through a stop request.
    server.run();
    // Cleared before the server is destroyed at return, so a late signal cannot reach a dead
    // object.
    runningServer = nullptr;
    return kOk;
}

// The client commands other than log need a running server; this prints the hint once and hands
// back null when none answers.
std::unique_ptr<StandInClient> connectOrComplain() {
    auto client = StandInClient::connect();
    if (!client)
        std::fprintf(stderr, "vmodemd: not running in this environment (start it with vmodemd serve)\n");
    return client;
}

// For example, 10 becomes "dcd (10)", and an unlisted code such as 42 becomes "event (42)".
std::string eventLabel(uint32_t event) {
    return std::string(eventName(event)) + " (" + std::to_string(event) + ")";
}

// How many registered clients of each kind an event reached.
struct Delivery {
    uint32_t agents = 0;
    uint32_t panels = 0;
};

// Sends separate deliveries for agents and then panels, each only if its bit is in `recipients`. A
// failure of either one gives nothing, even if agents were already reached. An empty device is
// passed through unchanged.
std::optional<Delivery> deliverTo(StandInClient& client, uint32_t event, uint32_t recipients,
                                  const std::string& device) {
    Delivery delivery;
    if (recipients & kToAgents) {
        auto reached = client.deliver(event, kToAgents, device);
        if (!reached)
            return std::nullopt;
        delivery.agents = *reached;
    }
    if (recipients & kToPanels) {
        auto reached = client.deliver(event, kToPanels, device);
        if (!reached)
            return std::nullopt;
        delivery.panels = *reached;
    }
    return delivery;
}

// For example, "dcd (10): 1 agent, 0 panels": the plural "s" is dropped only for a count of
// exactly 1.
void printDelivery(uint32_t event, const Delivery& delivery) {
    std::printf("%s: %u agent%s, %u panel%s\n", eventLabel(event).c_str(), delivery.agents,
                delivery.agents == 1 ? "" : "s", delivery.panels, delivery.panels == 1 ? "" : "s");
    std::fflush(stdout);
}

// Takes exactly one word, the event code or name, and sends it to every recipient unless --to
// narrows it.
int commandEvent(const Arguments& args) {
    auto options = parseOptions(args, {"to", "device"});
    if (!options || options->words.size() != 1)
        return usageError("event takes CODE [--to agent|panel|all] [--device NAME]");
    auto event = parseEvent(options->words[0]);
    if (!event)
        return usageError("not an event: " + options->words[0]);
    uint32_t recipients = kToAll;
    if (auto to = options->values.find("to"); to != options->values.end()) {
        auto parsed = parseRecipients(to->second);
        if (!parsed)
            return usageError("--to takes agent, panel or all");
        recipients = *parsed;
    }
    std::string device;
    if (auto named = options->values.find("device"); named != options->values.end()) {
        // A device may be named in full or bare: "SQBXMODM" is tried as given, then with the
        // "\\.\" prefix added.
        auto name = lumitra::platform::deviceNameOf(named->second);
        if (!name)
            name = lumitra::platform::deviceNameOf("\\\\.\\" + named->second);
        if (!name)
            return usageError("not a device name: " + named->second);
        device = *name;
    }
    auto client = connectOrComplain();
    if (!client)
        return kFailed;
    auto delivery = deliverTo(*client, *event, recipients, device);
    if (!delivery)
        return failure("the server did not answer");
    printDelivery(*event, *delivery);
    return kOk;
}

// The first agent reply the log holds after line `from`.
std::optional<std::string> replyAfter(const std::filesystem::path& log, size_t from) {
    // Rereads the whole log each time. Each line starts with a code such as "0x0022000B", so
    // parsing skips two characters and reads hex up to the space. Lines before `from` are skipped
    // so that an older reply is not taken for this event's.
    std::vector<std::string> lines = readLines(log);
    for (size_t i = from; i < lines.size(); ++i) {
        uint32_t code = 0;
        const std::string& line = lines[i];
        if (line.size() > 2 && std::from_chars(line.data() + 2, line.data() + line.size(), code, 16).ec == std::errc() &&
            isAgentReply(code))
            return line;
    }
    return std::nullopt;
}

// Polls the log every 50 ms. The log is checked before the deadline test, so even a zero timeout
// looks once. Either outcome is printed, and neither ends the scenario.
void awaitAgentReply(const std::filesystem::path& log, size_t from, std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        if (auto reply = replyAfter(log, from)) {
            std::printf("  agent replied %s\n", reply->c_str());
            break;
        }
        if (Clock::now() >= deadline) {
            std::printf("  no reply from the agent within %lld ms\n", static_cast<long long>(timeout.count()));
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::fflush(stdout);
}

// Plays the scenario's events in order to all clients. After a drop or add that reached an agent
// it waits for that agent's reply, and between events it sleeps --pace ms.
int commandPlay(const Arguments& args) {
    auto options = parseOptions(args, {"pace", "count", "reply-timeout"});
    if (!options || options->words.size() != 1)
        return usageError("play takes SCENARIO [--pace MS] [--count N] [--reply-timeout MS]");
    // A missing option gives its default, and a present but malformed one gives nothing.
    auto number = [&](const char* name, unsigned fallback) -> std::optional<unsigned> {
        auto found = options->values.find(name);
        return found == options->values.end() ? std::optional(fallback) : parseCount(found->second);
    };
    auto pace = number("pace", 500), count = number("count", 3), replyTimeout = number("reply-timeout", 11000);
    if (!pace || !count || !replyTimeout)
        return usageError("--pace, --count and --reply-timeout take a number");
    auto events = scenarioEvents(options->words[0], *count);
    if (!events)
        return usageError("no such scenario: " + options->words[0]);
    auto client = connectOrComplain();
    if (!client)
        return kFailed;

    std::filesystem::path log = logFile(Environment::current());
    for (size_t i = 0; i < events->size(); ++i) {
        uint32_t event = (*events)[i];
        // The log length is taken before the event is delivered, so only replies written after it
        // count.
        size_t logLines = readLines(log).size();
        auto delivery = deliverTo(*client, event, kToAll, {});
        if (!delivery)
            return failure("the server went away");
        printDelivery(event, *delivery);
        // Events 1 and 2 are the ones an agent answers. If no agent received the event there is
        // nothing to wait for.
        if ((event == kEventDrop || event == kEventAdd) && delivery->agents > 0)
            awaitAgentReply(log, logLines, std::chrono::milliseconds(*replyTimeout));
        // No pause follows the last event.
        if (i + 1 < events->size())
            std::this_thread::sleep_for(std::chrono::milliseconds(*pace));
    }
    return kOk;
}

// Reads the log file directly, so it works with no server running and shows earlier runs too.
int commandLog(const Arguments& args) {
    if (!args.empty())
        return usageError("log takes no arguments");
    for (const std::string& line : readLines(logFile(Environment::current())))
        std::printf("%s\n", line.c_str());
    return kOk;
}

// A server must answer, though the connection is only checked and dropped, and the printed lines
// come from the state file.
int commandStatus(const Arguments& args) {
    if (!args.empty())
        return usageError("status takes no arguments");
    if (!connectOrComplain())
        return kFailed;
    for (const std::string& line : readLines(stateFile(Environment::current())))
        std::printf("%s\n", line.c_str());
    return kOk;
}

int commandStop(const Arguments& args) {
    if (!args.empty())
        return usageError("stop takes no arguments");
    auto client = connectOrComplain();
    if (!client)
        return kFailed;
    if (!client->stop())
        return failure("the server did not answer");
    // Drops this client's own connection before polling, since success is judged by new
    // connections failing.
    client.reset();
    // Returns once the server has let go of its devices.
    auto deadline = Clock::now() + std::chrono::seconds(10);
    // Polls every 20 ms for up to 10 s. The server has let go once a fresh connect() fails.
    while (StandInClient::connect()) {
        if (Clock::now() >= deadline)
            return failure("the server did not stop");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return kOk;
}

} // namespace
} // namespace vmodemd

// The first argument picks the command, and the remaining arguments are passed to it. The three
// help spellings print to stdout and succeed.
int main(int argc, char** argv) {
    using namespace vmodemd;
    if (argc < 2)
        return usageError("no command given");
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kHelp, stdout);
        return kOk;
    }
    // Maps each command word to its handler, and an unknown word is a usage error.
    const std::map<std::string, int (*)(const Arguments&)> commands = {
        {"serve", commandServe}, {"event", commandEvent},   {"play", commandPlay},
        {"log", commandLog},     {"status", commandStatus}, {"stop", commandStop},
    };
    auto found = commands.find(command);
    if (found == commands.end())
        return usageError("unknown command \"" + command + "\"");
    return found->second(Arguments(argv + 2, argv + argc));
}
