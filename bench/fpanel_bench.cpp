// The front-panel manager's speed, in a temporary environment with the
// terminal simulator on COM2 and the driver stand-in:
//   - start-up: from the program's start to its panel published (the
//     notification area's stand-in without a tray) and to its registration
//     with the driver, over several starts; the start-up check's own wait
//     (it ends as soon as the channel signals the first byte) is part of it;
//   - the program's resident memory once it is idle;
//   - one lamp command: sent to the published window from another process
//     (round trip, p50 and p99) against an inert command, and handled plus
//     repainted in the panel's own process (the panel window drawn at once).
// Usage: fpanel_bench [STARTS] [COMMANDS]   (default 10 and 2000)

#include "lumitra/devicelink/terminal_model.h"
#include "lumitra/facts/registry.h"
#include "lumitra/facts/windows.h"
#include "lumitra/fpanel/panel_ids.h"
#include "lumitra/fpanel/panel_probe.h"
#include "lumitra/platform/device.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"
#include "lumitra/platform/windows.h"
#include "panel_dialog.h"
#include "termsim_client.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>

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

// Spawned children inherit this environment, including LUMITRA_ROOT, LUMITRA_BIN_DIR and
// QT_QPA_PLATFORM as set in main.
extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace platform = lumitra::platform;
namespace fpanel = lumitra::fpanel;
namespace facts = lumitra::facts;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// One limit shared by poll and by the exit waits.
constexpr milliseconds kDeadline{20000};

fs::path binDirectory() {
    if (const char* bin = std::getenv("LUMITRA_BIN_DIR"); bin && *bin)
        return bin;
    return fs::read_symlink("/proc/self/exe").parent_path();
}

pid_t spawn(const fs::path& program, std::vector<std::string> arguments = {}) {
    std::string path = program.string();
    std::vector<char*> argv{path.data()};
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool awaitExit(pid_t pid) {
    const auto end = Clock::now() + kDeadline;
    while (Clock::now() < end) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(milliseconds(1));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return false;
}

// Checks the condition every step until it holds or 20 s have passed. At the 1 ms default, a
// start-up sample can be late by about a step.
bool poll(const std::function<bool()>& condition, milliseconds step = milliseconds(1)) {
    const auto end = Clock::now() + kDeadline;
    while (Clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(step);
    }
    return false;
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// The panel window, with its lamps (a message box has the same title).
std::optional<platform::WindowRef> panelWindow() {
    // Scans every listed window and returns the first one that matches by title and has controls.
    for (const platform::WindowRef& window : platform::listWindows())
        if (window.title == lumitra::facts::kPanelTitle)
            if (auto controls = platform::listControls(window); controls && !controls->empty())
                return window;
    return std::nullopt;
}

size_t registrations(const fs::path& log) {
    std::ifstream file(log);
    size_t count = 0;
    for (std::string line; std::getline(file, line);)
        count += line.find("register-panel") != std::string::npos ? 1 : 0;
    return count;
}

// stol skips the blanks after "VmRSS:" and stops at the unit, so "VmRSS:\t  5120 kB" gives 5120.
// It returns -1 when the process or the line is missing.
long residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Looks up the model with code 320, records it as the connected terminal, and maps both of its
// instance keys to COM2.
void installTerminal() {
    const auto* info = lumitra::devicelink::findModelByCode("320");
    auto settings = platform::RegistryKey::create(platform::Hive::CurrentUser, lumitra::facts::kSettingsKey);
    settings->set(lumitra::facts::kConnectedTaValue, platform::RegistryValue::string("320"));
    for (int instance : {0, 1}) {
        auto key = platform::RegistryKey::create(platform::Hive::LocalMachine,
                                                 lumitra::devicelink::instanceKey(info->hardwareKey, instance));
        key->set("PORTNAME", platform::RegistryValue::string("COM2"));
        // Only instance 0 gets AttachedTo; instance 1 has just a port name.
        if (instance == 0)
            key->set("AttachedTo", platform::RegistryValue::string("COM2"));
    }
}

// The start-up figures are in milliseconds and the round trips in microseconds. residentKb stays
// -1 until the running panel has been measured.
struct Figures {
    std::vector<double> startupCheck;
    std::vector<double> published;
    std::vector<double> registered;
    long residentKb = -1;
    std::vector<double> lampRoundTrip;
    std::vector<double> inertRoundTrip;
};

// Each start waits first for the published panel and then for a new registration line in the log,
// timing both from before the spawn. The kExit command and the exit wait make sure one instance is
// gone before the next start.
bool measureStarts(const fs::path& root, int starts, Figures& figures) {
    const fs::path log = root / "run" / "vmodemd.log";
    for (int run = 0; run < starts; ++run) {
        const size_t before = registrations(log);
        const auto start = Clock::now();
        const pid_t panel = spawn(binDirectory() / "fpanel");
        if (panel < 0 || !poll([] { return panelWindow().has_value(); }, milliseconds(1)))
            return false;
        figures.published.push_back(millisecondsSince(start));
        // A start only counts once the log holds more registrations than before this spawn.
        if (!poll([&] { return registrations(log) > before; }, milliseconds(1)))
            return false;
        figures.registered.push_back(millisecondsSince(start));
        if (platform::sendCommand(*panelWindow(), fpanel::command::kExit) != platform::WindowError::None ||
            !awaitExit(panel))
            return false;
    }
    return true;
}

// The start-up check alone, in this process: its wait for the answer ends
// when the channel signals the first byte.
bool measureStartupCheck(int starts, Figures& figures) {
    // The same window variable serves every run of the check.
    int window = 0;
    for (int run = 0; run < starts; ++run) {
        const auto start = Clock::now();
        if (!fpanel::runStartupCheck(&window).answered)
            return false;
        figures.startupCheck.push_back(millisecondsSince(start));
    }
    return true;
}

// Starts a separate panel, measures its memory after a quiet second, then times commands sent from
// this process until one fails or all are sent.
bool measureRunningPanel(int commands, Figures& figures) {
    const pid_t panel = spawn(binDirectory() / "fpanel");
    if (panel < 0 || !poll([] { return panelWindow().has_value(); }))
        return false;
    const platform::WindowRef window = *panelWindow();
    // Idle: nothing happens for a while after its start.
    std::this_thread::sleep_for(milliseconds(1000));
    figures.residentKb = residentKilobytes(panel);

    // Records only sends that succeed, converting milliseconds to microseconds, and returns false
    // on the first error.
    auto roundTrip = [&](int id, std::vector<double>& samples) {
        const auto start = Clock::now();
        if (platform::sendCommand(window, id) != platform::WindowError::None)
            return false;
        samples.push_back(millisecondsSince(start) * 1000.0);
        return true;
    };
    // Sent once, outside the timing, before the loop.
    platform::sendCommand(window, lumitra::facts::panel_command::kDcd);
    // Lamp and inert commands in turn, so both meet the same load.
    bool ok = true;
    // Even i sends kRx and odd i sends kTx, and each is followed by the inert kLcdClose. That
    // gives commands samples of each kind, and the first failure ends the loop.
    for (int i = 0; i < commands && ok; ++i)
        ok = roundTrip(i % 2 ? lumitra::facts::panel_command::kTx : lumitra::facts::panel_command::kRx,
                       figures.lampRoundTrip) &&
             roundTrip(fpanel::command::kLcdClose, figures.inertRoundTrip);
    platform::sendCommand(window, fpanel::command::kExit);
    awaitExit(panel);
    return ok;
}

// In this process: the panel in view, a lamp command handled and the whole
// panel drawn at once, as many times as asked.
bool measureInProcess(int commands) {
    // QApplication keeps references to argc and argv, so both must outlive it; here they live as
    // long as the application.
    int argc = 1;
    char name[] = "fpanel_bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    fpanel::PanelDialog panel;
    panel.initialise();
    panel.show();
    // Waits, within QTest's default limit, for the panel to pass its first paint, so the timings
    // below start from a panel that has been drawn.
    if (!QTest::qWaitFor([&] { return panel.state().windowStage != fpanel::WindowStage::BeforeFirstPaint; }))
        return false;
    // Shows the panel and sends kDcd once before timing; processEvents lets the results settle
    // outside the measurement.
    panel.handleCommand(fpanel::command::kShowPanel);
    panel.handleCommand(lumitra::facts::panel_command::kDcd);
    QApplication::processEvents();

    // Returns the mean time per command in microseconds. For example, 2000 commands in 4 ms give 2
    // µs.
    auto timed = [&](bool repaint) {
        const auto start = Clock::now();
        for (int i = 0; i < commands; ++i) {
            panel.handleCommand(i % 2 ? lumitra::facts::panel_command::kTx : lumitra::facts::panel_command::kRx);
            if (repaint)
                panel.repaint();
        }
        return millisecondsSince(start) * 1000.0 / commands;
    };
    const double handled = timed(false);
    const double drawn = timed(true);
    std::printf("lamp command in the panel's process: handled %.2f us, handled and repainted %.1f us\n", handled,
                drawn);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Unlike in the other benchmarks, these values are not clamped to a minimum.
    const int starts = argc > 1 ? std::atoi(argv[1]) : 10;
    const int commands = argc > 2 ? std::atoi(argv[2]) : 2000;

    std::string pattern = (fs::temp_directory_path() / "fpanel-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    const fs::path root = pattern;
    ::setenv("LUMITRA_ROOT", root.c_str(), 1);
    ::setenv("LUMITRA_BIN_DIR", binDirectory().c_str(), 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Called once the variables above are set and before the registry entries are written.
    platform::Environment::current();
    installTerminal();

    termsim::Launch launch;
    // Starts the simulator as a QBX320D on COM2, matching the registry entries that
    // installTerminal wrote.
    launch.arguments = {"--com", "COM2", "--model", "QBX320D"};
    std::string error;
    auto terminal = termsim::Simulator::start(launch, &error);
    const pid_t driver = spawn(binDirectory() / "vmodemd", {"serve"});
    Figures figures;
    bool ok = terminal && driver > 0 &&
              poll([] { return platform::Device::open("\\\\.\\VMODEMD") != nullptr; });
    // The three stages run in order and stop at the first failure.
    ok = ok && measureStarts(root, starts, figures) && measureStartupCheck(starts, figures) &&
         measureRunningPanel(commands, figures);
    if (driver > 0) {
        ::kill(driver, SIGTERM);
        awaitExit(driver);
    }
    terminal.reset();
    // error only holds text when the simulator failed to start.
    if (!ok) {
        std::fprintf(stderr, "fpanel_bench: a run failed %s\n", error.c_str());
        fs::remove_all(root);
        return 1;
    }

    // percentile with 1.0 is the maximum over the starts.
    std::printf("start-up to the panel published: median %.1f ms, max %.1f ms (%d starts)\n",
                percentile(figures.published, 0.5), percentile(figures.published, 1.0), starts);
    std::printf("start-up to the driver registration: median %.1f ms, max %.1f ms\n",
                percentile(figures.registered, 0.5), percentile(figures.registered, 1.0));
    std::printf("  of which the start-up check (until the first byte back): median %.1f ms\n",
                percentile(figures.startupCheck, 0.5));
    std::printf("idle resident memory: %ld kB\n", figures.residentKb);
    std::printf("lamp command from another process: p50 %.0f us, p99 %.0f us (an inert command: p50 %.0f us, "
                "p99 %.0f us; %d each)\n",
                percentile(figures.lampRoundTrip, 0.5), percentile(figures.lampRoundTrip, 0.99),
                percentile(figures.inertRoundTrip, 0.5), percentile(figures.inertRoundTrip, 0.99), commands);
    // Runs last, after the child processes are stopped, and prints its own line after the other
    // figures.
    const bool drawn = measureInProcess(commands);
    fs::remove_all(root);
    return drawn ? 0 : 1;
}
