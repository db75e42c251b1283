// lumictl's speed against the terminal simulator pacing its line at the
// terminal's 128000 bit/s:
//
// - the record read's exchange ("AT#LD\r" out, 256 hexadecimal characters
//   and CR LF "OK" CR LF back: 268 bytes, 2680 bits with start and stop
//   bits, 20.9 ms of line time) from the first byte written to the final
//   result read, against that line time;
// - the whole read transaction as `config show` makes it (port look-up and
//   test, exclusive open, line set-up, the exchange, close);
// - `lumictl config show` as a process, from its start to its end, against
//   the same line time, and the part of it that does not depend on the
//   line (a process that starts, looks the terminal up in the registry and
//   ends without sending anything).
//
//   lumictl_bench [RUNS]
//
// Prints the median and the slowest run of each in milliseconds, and each
// median as a multiple of the line time. Runs in a temporary environment of
// its own; lumictl and termsim are taken from $LUMITRA_BIN_DIR, or from the
// directory of this program.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lumitra/devicelink/devicelink.h"
#include "lumitra/facts/registry.h"
#include "lumitra/platform/registry.h"
#include "lumitra/sqbxdset/config_transfer.h"
#include "termsim_client.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace lumitra;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr double kLineRate = 128000.0;
constexpr double kBitsPerByte = 10.0;  // start, 8 data, stop
constexpr std::size_t kExchangeBytes = 6 + 256 + 6;
const double kLineTimeMs = kExchangeBytes * kBitsPerByte / kLineRate * 1000.0;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void print(const char* what, std::vector<double> samples) {
    if (samples.empty()) {
        std::printf("%-48s no runs\n", what);
        return;
    }
    std::sort(samples.begin(), samples.end());
    const double median = samples[samples.size() / 2];
    std::printf("%-48s median %7.2f ms  slowest %7.2f ms  %5.2f x line time  (%zu runs)\n", what, median,
                samples.back(), median / kLineTimeMs, samples.size());
}

void useProgramsNextToThisOne(const char* argv0) {
    if (std::getenv("LUMITRA_BIN_DIR"))
        return;
    std::error_code ignored;
    const fs::path self = fs::canonical("/proc/self/exe", ignored);
    ::setenv("LUMITRA_BIN_DIR", (self.empty() ? fs::path(argv0) : self).parent_path().c_str(), 1);
}

// A fresh environment for this run, removed at the end.
struct Environment {
    fs::path root;
    Environment() {
        std::string pattern = (fs::temp_directory_path() / "lumictl-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            root = pattern;
        ::setenv("LUMITRA_ROOT", root.c_str(), 1);
    }
    ~Environment() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

bool installTerminal() {
    using platform::RegistryValue;
    auto settings = platform::RegistryKey::create(platform::Hive::CurrentUser, facts::kSettingsKey);
    if (!settings || !settings->set(facts::kConnectedTaValue, RegistryValue::string("320")))
        return false;
    for (int instance = 0; instance < 2; ++instance) {
        auto key = platform::RegistryKey::create(platform::Hive::LocalMachine,
                                                 devicelink::instanceKey("Enum\\KORVANIS\\SQBX320D\\000", instance));
        if (!key || !key->set(facts::kPortNameValue, RegistryValue::string("COM2")) ||
            !key->set(facts::kAttachedToValue, RegistryValue::string("COM2")))
            return false;
    }
    return true;
}

// The exchange alone, on a port already open and set up: from writing the
// command to having read the final result. Also split at the first answer
// byte, whose line time is that of the 6 command bytes and itself (0.55 ms):
// the rest is the answer's 261 bytes arriving at the simulator's pace.
struct ExchangeFigures {
    std::vector<double> whole, firstByte, rest;
};

ExchangeFigures measureExchange(int runs) {
    ExchangeFigures figures;
    for (int run = 0; run < runs; ++run) {
        auto connection = devicelink::SyncConnection::open("COM2");
        if (!connection || !devicelink::SetupCom(*connection))
            break;
        const auto start = Clock::now();
        if (!connection->writeAll(devicelink::kCommandReadRecord))
            break;
        std::array<uint8_t, 256> text{};
        const auto deadline = platform::SteadyClock::now() + 5s;
        if (connection->read(std::span(text).first(1), deadline) != 1u)
            break;
        const auto first = Clock::now();
        const auto read = connection->read(std::span(text).subspan(1), deadline);
        if (read != text.size() - 1 || devicelink::ReadReply(*connection, 5s) != devicelink::ReplyCode::Ok)
            break;
        figures.whole.push_back(millisecondsSince(start));
        figures.firstByte.push_back(std::chrono::duration<double, std::milli>(first - start).count());
        figures.rest.push_back(millisecondsSince(first));
    }
    return figures;
}

// The read transaction `config show` makes.
std::vector<double> measureTransaction(int runs) {
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run) {
        sqbxdset::ConfigState state;
        const auto start = Clock::now();
        if (sqbxdset::ConfigGet(state, std::nullopt, {5s, 5s}) != sqbxdset::ConfigGetError::None)
            break;
        samples.push_back(millisecondsSince(start));
    }
    return samples;
}

// lumictl as a process, its output thrown away; `expected` is its exit
// status.
std::vector<double> measureProgram(int runs, std::vector<std::string> arguments, int expected = 0) {
    const std::string program = (fs::path(std::getenv("LUMITRA_BIN_DIR")) / "lumictl").string();
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const auto start = Clock::now();
        pid_t pid = -1;
        const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != expected) {
            std::fprintf(stderr, "lumictl %s ended unexpectedly\n", arguments.front().c_str());
            break;
        }
        samples.push_back(millisecondsSince(start));
    }
    return samples;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    useProgramsNextToThisOne(argv[0]);
    Environment environment;
    if (environment.root.empty() || !installTerminal()) {
        std::fprintf(stderr, "no environment\n");
        return 1;
    }
    termsim::Launch launch;
    launch.arguments = {"--com", "COM2", "--model", "QBX320D", "--pace"};
    launch.environment = {{"LUMITRA_ROOT", environment.root.string()}};
    std::string error;
    auto simulator = termsim::Simulator::start(launch, &error);
    if (!simulator) {
        std::fprintf(stderr, "termsim: %s\n", error.c_str());
        return 1;
    }
    std::printf("line time of the record read: %zu bytes at %.0f bit/s = %.2f ms\n", kExchangeBytes, kLineRate,
                kLineTimeMs);
    const ExchangeFigures exchange = measureExchange(runs);
    print("record read exchange (write to final result)", exchange.whole);
    print("  of it: to the first answer byte (0.55 ms)", exchange.firstByte);
    print("  of it: the other 261 bytes (20.39 ms)", exchange.rest);
    print("record read transaction (look-up to close)", measureTransaction(runs));
    print("lumictl config show, process start to end", measureProgram(runs, {"config", "show"}));
    print("  its fixed part: start, registry, no line", measureProgram(runs, {"config", "set", "nothing=0"}, 64));
    return 0;
}
