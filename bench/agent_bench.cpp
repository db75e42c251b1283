// The link agent's speed: driver events from the driver stand-in through the
// agent to a published window, in a temporary environment.
//   - events per second, sent back to back;
//   - latency from the event's delivery to the command handled (p50, p99);
//   - the agent's resident memory while idle.
// Usage: agent_bench [EVENTS]   (default 20000; latency is measured on 2000)

#include "lumitra/facts/windows.h"
#include "lumitra/platform/device.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/windows.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace platform = lumitra::platform;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kDeliverControl = 0x00228003;  // the driver stand-in's own control
constexpr uint32_t kToAgents = 1;
// The benchmark counts each delivery of this event as one kRxCommand on the panel, and both
// measurements wait on that running count.
constexpr uint32_t kEventRx = 7;
constexpr uint32_t kEventStopAgent = 3;
constexpr int kRxCommand = lumitra::facts::panel_command::kRx;
// A timeout in the latency loop leaves fewer samples than this, and the run is then reported as
// lost.
constexpr size_t kLatencySamples = 2000;

// Counts the commands the panel's title receives.
class CountingWindow : public platform::WindowHandler {
public:
    // Only kRxCommand is counted. Every other id is accepted and ignored. notify_all wakes any
    // thread blocked in awaitHandled so it rechecks its total.
    platform::WindowError command(int id) override {
        if (id == kRxCommand) {
            std::lock_guard lock(mutex_);
            ++handled_;
            changed_.notify_all();
        }
        return platform::WindowError::None;
    }
    // The window offers no controls: reads return nothing, writes report NoControl and the list is
    // empty.
    std::optional<std::string> controlText(const platform::ControlAddress&) override { return std::nullopt; }
    platform::WindowError setControl(const platform::ControlAddress&, std::string_view) override {
        return platform::WindowError::NoControl;
    }
    std::vector<platform::ControlInfo> controls() override { return {}; }
    void activate() override {}
    void close() override {}

    // count is an absolute total, not an increment, so callers pass handled() taken before sending
    // plus the number expected. For example, with 100 before and 20000 events it waits for 20100.
    // It returns false if the deadline passes first.
    bool awaitHandled(uint64_t count, std::chrono::seconds deadline = std::chrono::seconds(60)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline, [&] { return handled_ >= count; });
    }
    uint64_t handled() {
        std::lock_guard lock(mutex_);
        return handled_;
    }

private:
    // Guards handled_ between the thread that delivers commands and the benchmark thread that
    // reads and waits on it.
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t handled_ = 0;
};

// argv points into path and into the by-value arguments, and both stay alive until posix_spawn
// returns. argv[0] is the program path and the list ends with a null pointer. The function returns
// -1 if the spawn fails.
pid_t spawn(const fs::path& program, std::vector<std::string> arguments) {
    std::string path = program.string();
    std::vector<char*> argv{path.data()};
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The children's own notes would mix with the figures.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only stdout is redirected, so a child's error output still reaches the terminal.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int started = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? pid : -1;
}

// Checks the condition at least once, then every 10 ms. It returns false as soon as the deadline
// has passed with the condition still false.
bool waitFor(const std::function<bool()>& condition, std::chrono::seconds deadline = std::chrono::seconds(20)) {
    auto end = Clock::now() + deadline;
    while (!condition()) {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Builds eight bytes: the event in byte 0, kToAgents in byte 4 and zeros elsewhere. Only the low
// byte of each value is stored.
std::vector<uint8_t> deliverInput(uint32_t event) {
    return {static_cast<uint8_t>(event), 0, 0, 0, static_cast<uint8_t>(kToAgents), 0, 0, 0};
}

// Looks for the first line of /proc/<pid>/status that starts with the field name and a colon, and
// returns the rest after the blanks. For example, "VmRSS:\t  4096 kB" gives "4096 kB". It returns
// "?" when the process or the field is missing.
std::string statusField(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return line.substr(line.find_first_not_of(" \t", field.size() + 1));
    return "?";
}

// Sorts a copy and takes the value at fraction*size, capped at the last index. With 2000 samples,
// 0.50 picks index 1000 and 0.99 picks index 1980. The vector must not be empty; main only reports
// when every sample is present.
double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()));
    return values[index];
}

// Prints to stderr and returns 1, so callers can return the result directly or keep it as the exit
// status.
int fail(const char* message) {
    std::fprintf(stderr, "agent_bench: %s\n", message);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // Text that is not a number parses as 0 and is rejected just below.
    uint64_t events = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20000;
    if (events == 0)
        return fail("EVENTS must be a positive number");
    // The programs are looked up next to this executable unless LUMITRA_BIN_DIR is set and
    // non-empty.
    fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    if (const char* dir = std::getenv("LUMITRA_BIN_DIR"); dir && *dir)
        bin = dir;
    // mkdtemp replaces the XXXXXX in place, so afterwards pattern holds the name of the directory
    // it created.
    char pattern[] = "/tmp/lumitra-agent-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return fail("cannot create a temporary environment");
    fs::path root = pattern;
    ::setenv("LUMITRA_ROOT", root.c_str(), 1);
    // LUMITRA_ROOT is already set here, before the Environment is built and before any child is
    // spawned.
    platform::Environment environment(root);

    pid_t driver = spawn(bin / "vmodemd", {"serve"});
    std::unique_ptr<platform::Device> control;
    // Retries the open every 10 ms for up to 20 s. If it never succeeds, control stays null, and
    // the check below catches that.
    waitFor([&] { return (control = platform::Device::open("\\\\.\\VMODEMD", environment)) != nullptr; });
    auto panelHandler = std::make_shared<CountingWindow>();
    // The panel is published before the agent is spawned, so it is already in place when the agent
    // starts. CountingWindow receives its commands.
    auto panel = std::make_unique<platform::PublishedWindow>(std::string(lumitra::facts::kPanelTitle), panelHandler);
    pid_t agent = spawn(bin / "qbxbacp", {});

    // waitFor repeats this probe until the control returns 1.
    auto reachesAgent = [&] {
        return control->ioControl(kDeliverControl, deliverInput(0)).value == 1;  // 0: ignored by the agent
    };
    int status = 0;
    // A failure to start skips both measurements but still runs the cleanup below.
    if (driver < 0 || !control || agent < 0 || !waitFor(reachesAgent)) {
        status = fail("the driver stand-in or the agent did not start (build vmodemd and qbxbacp)");
    } else {
        // Latency: one event at a time, from the delivery to the command handled.
        std::vector<double> latencies;
        // Only one event is in flight at a time: take the count, send, then wait for one more. A
        // timeout breaks the loop early, and the check after the throughput run turns that into a
        // failure.
        for (size_t i = 0; i < kLatencySamples; ++i) {
            uint64_t before = panelHandler->handled();
            auto sent = Clock::now();
            control->ioControl(kDeliverControl, deliverInput(kEventRx));
            if (!panelHandler->awaitHandled(before + 1))
                break;
            latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
        }
        // Throughput: events delivered back to back.
        uint64_t before = panelHandler->handled();
        // The clock stops when the last command has been handled, not when the last send returns.
        // For example, 20000 events in 0.5 s gives 40000 events/s.
        auto start = Clock::now();
        for (uint64_t i = 0; i < events; ++i)
            control->ioControl(kDeliverControl, deliverInput(kEventRx));
        bool allHandled = panelHandler->awaitHandled(before + events);
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();

        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let the agent go idle
        if (latencies.size() < kLatencySamples || !allHandled) {
            status = fail("events were lost on the way");
        } else {
            std::printf("agent_bench: driver event -> qbxbacp -> published window (\"Lumitra 관리자\")\n");
            std::printf("  throughput: %.0f events/s (%llu events in %.2f s)\n", events / seconds,
                        static_cast<unsigned long long>(events), seconds);
            std::printf("  latency event -> command handled: p50 %.0f us, p99 %.0f us, max %.0f us (%zu samples)\n",
                        percentile(latencies, 0.50), percentile(latencies, 0.99),
                        *std::max_element(latencies.begin(), latencies.end()), latencies.size());
            // VmHWM is the agent's peak resident size so far, so it includes the load of both
            // measurements.
            std::printf("  agent idle RSS: %s (peak %s)\n", statusField(agent, "VmRSS").c_str(),
                        statusField(agent, "VmHWM").c_str());
        }
    }

    // The stop event is sent only when the control opened and the agent was started.
    if (control && agent > 0)
        control->ioControl(kDeliverControl, deliverInput(kEventStopAgent));
    // The agent is handled first. Once it is reaped, or killed after 5 s, the driver gets SIGTERM
    // and is waited on in the second pass. If the agent never started, the driver gets no SIGTERM
    // and is killed after its own 5 s wait.
    for (pid_t child : {agent, driver}) {
        if (child <= 0)
            continue;
        if (!waitFor([child] { return ::waitpid(child, nullptr, WNOHANG) == child; }, std::chrono::seconds(5))) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        if (child == agent && driver > 0)
            ::kill(driver, SIGTERM);
    }
    // The published window is released before the temporary directory is removed. Errors from the
    // removal are kept in ec and ignored.
    panel.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
    return status;
}
