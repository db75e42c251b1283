// The installation checker's and the driver remover's speed, in a temporary
// environment:
//   - start-up: from the program's start to its dialog published with its
//     controls, over several starts, beside the same for a Qt program that
//     publishes an empty dialog (Qt's own start-up, which no program can
//     avoid);
//   - one run of the checker (every model ticked) on a full registry: every
//     model's driver installed, with hundreds of unrelated modem, network and
//     device entries and dozens of other products' INF copies.
// Usage: footprint_bench [STARTS] [RUNS]   (default 10 and 200)
//        footprint_bench --empty-dialog    (the Qt baseline, started by the bench)

#include "lumitra/facts/driver_footprint.h"
#include "lumitra/facts/windows.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/qt/window.h"
#include "lumitra/platform/registry.h"
#include "lumitra/platform/windows.h"
#include "lumitra/qbxcheck/report.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>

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

// Every child inherits this environment, including the LUMITRA_ROOT and QT_QPA_PLATFORM values
// that main sets.
extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace platform = lumitra::platform;
namespace facts = lumitra::facts;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// One limit shared by the exit waits and by the wait for each dialog to be published.
constexpr milliseconds kDeadline{20000};
constexpr const char* kEmptyDialogTitle = "footprint_bench empty dialog";
// What a busy PC holds beside the five drivers.
constexpr int kOtherModems = 40;
// fillRegistry writes this many keys under the modem class, manual install, net transport and PCI
// keys, in that order.
constexpr int kOtherDevices = 150;
constexpr int kOtherTransports = 20;
constexpr int kUnrelatedKeys = 500;
// With two folders, the report counts 2 * 40 = 80 files.
constexpr int kOtherInfCopies = 40;  // in each folder, 300 lines each

// LUMITRA_BIN_DIR wins when it is set and non-empty; otherwise the directory of this executable is
// used.
fs::path binDirectory() {
    if (const char* bin = std::getenv("LUMITRA_BIN_DIR"); bin && *bin)
        return bin;
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// Both stdout and stderr go to /dev/null. The function returns -1 when posix_spawn fails, and argv
// points into strings that outlive the call.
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

// Polls every 1 ms so an exit is noticed promptly. At the deadline the child is killed and reaped,
// and false is returned, so a hung child fails the run instead of being left behind.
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

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The processor time used by the calling thread, in milliseconds. The checker runs on this thread,
// so its own work is what gets counted.
double threadCpuMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Takes the index fraction*(n-1), truncated. With 10 starts, 0.5 gives index 4 and 1.0 gives index
// 9, the maximum. With 200 runs, 0.99 gives index 197. The vector must not be empty.
double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// The window with its controls listed: the dialog is up and answering.
std::optional<platform::WindowRef> dialogUp(const std::string& title) {
    // A window with this title only counts once it lists at least one control. A window published
    // before its controls does not end the wait.
    auto window = platform::findWindow(title);
    if (window)
        if (auto controls = platform::listControls(*window); controls && !controls->empty())
            return window;
    return std::nullopt;
}

// Start-up times of a program to its published dialog, closed with Cancel
// after each start.
bool measureStarts(const fs::path& program, const std::vector<std::string>& arguments, const std::string& title,
                   int starts, std::vector<double>& samples) {
    // The clock starts before the spawn, so process creation is part of each sample. The window is
    // checked every 200 µs.
    for (int run = 0; run < starts; ++run) {
        const auto start = Clock::now();
        const pid_t pid = spawn(program, arguments);
        std::optional<platform::WindowRef> window;
        while (pid > 0 && !(window = dialogUp(title)) && millisecondsSince(start) < kDeadline.count())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        // If the dialog never appears, a child that did start is killed and reaped before the
        // function returns false.
        if (!window) {
            if (pid > 0)
                awaitExit(pid);
            return false;
        }
        samples.push_back(millisecondsSince(start));
        // Cancel closes the dialog, and the exit must complete before the next start. Otherwise
        // the next start could find this instance's window under the same title.
        platform::sendCommand(*window, platform::kIdCancel);
        if (!awaitExit(pid))
            return false;
    }
    return true;
}

// Creates the key under LocalMachine and stores each pair as a string value.
void writeKey(const std::string& path, std::initializer_list<std::pair<const char*, std::string>> values) {
    auto key = platform::RegistryKey::create(platform::Hive::LocalMachine, path);
    for (const auto& [name, text] : values)
        key->set(name, platform::RegistryValue::string(text));
}

// Every model installed, amid what a busy PC holds.
bool fillRegistry() {
    // One lumienv install-driver run per footprint. "--old" is added when the model has an old
    // driver key, and each run must exit within the deadline.
    for (const auto& footprint : facts::kDriverFootprints) {
        std::vector<std::string> arguments{"install-driver", std::string(footprint.modelName), "--pnp", "--manual"};
        if (!footprint.oldDriverKey.empty())
            arguments.push_back("--old");
        const pid_t pid = spawn(binDirectory() / "lumienv", arguments);
        if (pid < 0 || !awaitExit(pid))
            return false;
    }
    const pid_t dialup = spawn(binDirectory() / "lumienv", {"install-dialup"});
    if (dialup < 0 || !awaitExit(dialup))
        return false;
    // Key names are four-digit numbers from 100 upward. For example, entry 7 of the modems is
    // "0107" with PortDriver "serialui.vxd 7", and entry 7 of the devices has HardwareID
    // "*PNP0C07".
    char name[16];
    auto entries = [&](std::string_view parent, int count, const char* value, const char* text) {
        for (int entry = 0; entry < count; ++entry) {
            std::snprintf(name, sizeof name, "%04d", 100 + entry);
            writeKey(std::string(parent) + "\\" + name, {{value, text + std::to_string(entry)}});
        }
    };
    entries(facts::kModemClassKey, kOtherModems, "PortDriver", "serialui.vxd ");
    entries(facts::kManualInstallKey, kOtherDevices, "HardwareID", "*PNP0C0");
    entries(facts::kNetTransportKey, kOtherTransports, "DriverDesc", "NetBEUI ");
    entries("Enum\\PCI", kUnrelatedKeys, "DeviceDesc", "PCI device ");
    // The INF folder as resolved inside the temporary environment.
    const fs::path inf = *platform::Environment::current().resolve("C:\\WINDOWS\\INF");
    fs::create_directories(inf / "other");
    std::string product = "; another product\n";
    for (int line = 0; line < 300; ++line)
        product += "HKR,,Setting" + std::to_string(line) + ",,\"value of another product's driver\"\n";
    // Writes oem100.inf to oem139.inf into the INF folder and Vendor0.inf to Vendor39.inf into its
    // "other" subfolder, each holding the same 301-line text.
    for (int copy = 0; copy < kOtherInfCopies; ++copy) {
        std::ofstream(inf / ("oem" + std::to_string(100 + copy) + ".inf")) << product;
        std::ofstream(inf / "other" / ("Vendor" + std::to_string(copy) + ".inf")) << product;
    }
    return true;
}

// The baseline program: a Qt dialog published the same way as the products, with only a Cancel
// button carrying kIdCancel, so measureStarts finds it and closes it like the others.
int emptyDialog(int argc, char** argv) {
    QApplication application(argc, argv);
    lumitra::platform::qt::installWindowPublisher();
    QDialog dialog;
    dialog.setWindowTitle(QString::fromLatin1(kEmptyDialogTitle));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    lumitra::platform::qt::setControlId(cancel, platform::kIdCancel);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // exec blocks until Cancel rejects the dialog, and then the process exits.
    dialog.exec();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Checked before any number is parsed, so this flag is never read as STARTS.
    if (argc > 1 && std::string(argv[1]) == "--empty-dialog")
        return emptyDialog(argc, argv);
    // Text that is not a number, or a value below 1, becomes 1.
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;

    std::string pattern = (fs::temp_directory_path() / "footprint-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    const fs::path root = pattern;
    ::setenv("LUMITRA_ROOT", root.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Called once LUMITRA_ROOT is set, before the registry is filled.
    platform::Environment::current();

    // ok short-circuits: a failed fill skips every measurement, and a failed start skips the
    // remaining starts and the checker runs.
    bool ok = fillRegistry();
    std::vector<double> baseline, checker, remover;
    const fs::path self = fs::read_symlink("/proc/self/exe");
    ok = ok && measureStarts(self, {"--empty-dialog"}, kEmptyDialogTitle, starts, baseline) &&
         measureStarts(binDirectory() / "qbxcheck", {}, std::string(facts::kCheckerTitle), starts, checker) &&
         measureStarts(binDirectory() / "drvpurge", {}, std::string(facts::kRemoverTitle), starts, remover);

    // Wall time, and the processor time of this thread, which a loaded
    // machine does not inflate.
    std::vector<double> checks, checksCpu;
    size_t lines = 0;
    // One flag per model, all set, so the checker covers every model.
    const std::array<bool, facts::kDriverModelCount> everyModel{true, true, true, true, true};
    // lines keeps the report size of the last run only; the timings of every run are kept.
    for (int run = 0; ok && run < runs; ++run) {
        const double cpuStart = threadCpuMilliseconds();
        const auto start = Clock::now();
        lines = lumitra::qbxcheck::runChecks(everyModel).size();
        checks.push_back(millisecondsSince(start));
        checksCpu.push_back(threadCpuMilliseconds() - cpuStart);
    }
    // The temporary environment is removed before the report and also on failure.
    fs::remove_all(root);
    if (!ok) {
        std::fprintf(stderr, "footprint_bench: a run failed\n");
        return 1;
    }
    // percentile with 1.0 is the maximum. The "beside Qt" figure is the program's median minus the
    // empty dialog's median, with its sign.
    std::printf("start-up to the published dialog (%d starts each): median / max\n", starts);
    std::printf("  Qt alone, an empty dialog   %6.1f ms / %6.1f ms\n", percentile(baseline, 0.5),
                percentile(baseline, 1.0));
    std::printf("  qbxcheck                    %6.1f ms / %6.1f ms  (%+.1f ms beside Qt)\n", percentile(checker, 0.5),
                percentile(checker, 1.0), percentile(checker, 0.5) - percentile(baseline, 0.5));
    std::printf("  drvpurge                    %6.1f ms / %6.1f ms  (%+.1f ms beside Qt)\n", percentile(remover, 0.5),
                percentile(remover, 1.0), percentile(remover, 0.5) - percentile(baseline, 0.5));
    std::printf("checker run, every model ticked, on every driver installed beside %d other modems, %d other\n"
                "devices, %d other transports, %d unrelated keys and %d other INF copies (%zu report lines,\n"
                "%d runs): median %.2f ms, p99 %.2f ms; processor time median %.2f ms\n",
                kOtherModems, kOtherDevices, kOtherTransports, kUnrelatedKeys, 2 * kOtherInfCopies, lines, runs,
                percentile(checks, 0.5), percentile(checks, 0.99), percentile(checksCpu, 0.5));
    return 0;
}
