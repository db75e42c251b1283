// The installer's costs: one Program Manager command as the installer sends
// it (a fresh conversation, one execute, disconnect) to the running
// `progman` stand-in, which saves, logs and mirrors each command; the bare
// execute round trip on an open conversation to a server in this process;
// and the copy of the six files (1 MiB each) through temporary names.
// Prints p50, p99 and the worst case in microseconds.
//
//   setup_bench [--iterations N]
//
// Runs in a fresh temporary environment and starts `progman serve` from
// the directory of this program.

#include "lumitra/platform/dde.h"
#include "lumitra/platform/environment.h"
#include "lumitra/setup/copying.h"
#include "lumitra/setup/installation.h"
#include "lumitra/setup/program_group.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Passed to posix_spawn so the progman child inherits this process's environment, including
// LUMITRA_ROOT set below.
extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace platform = lumitra::platform;
namespace setup = lumitra::setup;
using Clock = std::chrono::steady_clock;

// Sorts its copy and reads p50 and p99 at index fraction × (n − 1), truncated. With 300 samples,
// p99 is index 296 (0.99 × 299 = 296.01) and max is the last sample.
void report(const char* what, std::vector<double> micros) {
    std::sort(micros.begin(), micros.end());
    auto at = [&](double fraction) { return micros[static_cast<size_t>(fraction * static_cast<double>(micros.size() - 1))]; };
    std::printf("%-52s n=%-5zu p50=%9.1f us  p99=%9.1f us  max=%9.1f us\n", what, micros.size(), at(0.5), at(0.99),
                micros.back());
}

// Times every call of once. Results are not checked, so a call that fails is still recorded as a
// sample.
std::vector<double> measure(int iterations, const std::function<void()>& once) {
    std::vector<double> micros;
    for (int i = 0; i < iterations; ++i) {
        auto start = Clock::now();
        once();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return micros;
}

// Answers every execute as processed without acting on it, so the in-process round trip contains
// no handler work.
class Acknowledger : public platform::DdeServer::Handler {
public:
    platform::DdeAck execute(const platform::DdeServer::ExecuteRequest&) override { return platform::DdeAck::Processed; }
};

// A copy observer that shows nothing, refuses to cancel and never asks for another diskette, so
// copyAllFiles runs without waiting on anyone.
class Silent : public setup::CopyObserver {
public:
    void drainMessages() override {}
    bool confirmCancel() override { return false; }
    void showAborted() override {}
    void showNames(std::string_view, std::string_view) override {}
    bool askForAnotherDiskette() override { return false; }
    void reportCopyFailure(std::string_view, std::string_view) override {}
    void showProgress(int) override {}
};

} // namespace

int main(int argc, char** argv) {
    // Changed only by exactly two arguments, "--iterations N", and then to at least 1. Any other
    // argument list keeps 300.
    int iterations = 300;
    if (argc == 3 && std::string(argv[1]) == "--iterations")
        iterations = std::max(1, std::atoi(argv[2]));

    // mkdtemp fills in the XXXXXX of this array in place, so pattern then names the created
    // directory.
    char pattern[] = "/tmp/setup-bench.XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    // LUMITRA_ROOT is set before progman is spawned, so the child works in the same temporary
    // directory.
    fs::path root = pattern;
    ::setenv("LUMITRA_ROOT", root.c_str(), 1);
    const platform::Environment& environment = platform::Environment::current();
    environment.ensureCreated();

    // The stand-in, started from beside this program.
    std::string progman = (fs::read_symlink("/proc/self/exe").parent_path() / "progman").string();
    std::string serve = "serve";
    char* arguments[] = {progman.data(), serve.data(), nullptr};
    pid_t server = 0;
    // No file actions are given, so progman writes to this process's standard output and error.
    if (::posix_spawn(&server, progman.c_str(), nullptr, nullptr, arguments, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", progman.c_str());
        return 1;
    }
    // Polls every 10 ms, for up to 20 s, until progman accepts a conversation; each trial
    // conversation is dropped at once. If the deadline passes, the bench carries on regardless.
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!platform::DdeInstance().connect("PROGMAN", "PROGMAN") && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // Creates the group once, untimed, so each timed ShowGroup command names a group that exists.
    setup::sendToProgramManager(setup::createGroupCommand("Bench"));
    // Each sample is a whole sendToProgramManager call: a fresh conversation, one execute, then
    // the disconnect.
    report("command to progman (connect, execute, disconnect)", measure(iterations, [] {
               setup::sendToProgramManager(setup::showGroupCommand("Bench", 1));
           }));
    // Times a connect to a service nobody registered, so each sample is the cost of the failure
    // alone.
    report("command nobody serves (connect fails)", measure(iterations, [] {
               platform::DdeInstance().connect("NOBODY", "NOBODY");
           }));
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);

    Acknowledger acknowledger;
    // The server shares this process's environment. It runs on its own thread while the main
    // thread acts as the client.
    platform::DdeServer inProcess(acknowledger, environment);
    inProcess.registerService("BENCH");
    std::thread serving([&] { inProcess.run(); });
    {
        // A single conversation is held open for all the calls, and the series is ten times
        // longer. Each execute waits at most 1000 ms, and its result is not checked.
        auto conversation = platform::DdeInstance().connect("BENCH", "BENCH");
        report("execute round trip on an open conversation", measure(iterations * 10, [&] {
                   conversation->executeCommand("[ShowGroup(Bench,1)]", std::chrono::milliseconds(1000));
               }));
    }
    // stop comes before join, so run returns and the serving thread can end.
    inProcess.stop();
    serving.join();

    // The six source files are written under drive_a, and the target directory is made under
    // drive_c, for the "A:" and "C:\SQBXISDN" paths handed to copyAllFiles.
    fs::create_directories(root / "drive_a");
    // Each file holds 1 << 20 = 1048576 bytes of 'x'.
    std::string megabyte(1 << 20, 'x');
    for (std::string_view name : setup::kFileTable)
        std::ofstream(root / "drive_a" / std::string(name), std::ios::binary) << megabyte;
    fs::create_directories(root / "drive_c" / "SQBXISDN");
    // Runs a tenth as often, at least once (300 iterations give 30 copies). Each run has a fresh
    // CopyState and observer and copies over the files the previous run left.
    report("copy of the six files, 1 MiB each", measure(std::max(1, iterations / 10), [&] {
               setup::CopyState state;
               Silent silent;
               setup::copyAllFiles(environment, "A:", "C:\\SQBXISDN", state, silent);
           }));

    fs::remove_all(root);
    return 0;
}
