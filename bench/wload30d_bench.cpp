// The firmware upgrade's speed, against the terminal simulator:
//
// - a 512-block (4M) image loaded into termsim paced at 115200 bit/s both
//   ways: the time of the block transfer, the time the line itself needs for
//   its bytes (512 x 1028 characters of 10 bits), and their ratio;
// - the host's own cost per block: the same transfer on an unpaced
//   pseudo-terminal;
// - the dialog: start-up to the dialog published, the start-up probe's own
//   wait for the terminal inside that, and the program's resident memory
//   once idle.
//
//   wload30d_bench [STARTS]
//
// Runs in a temporary environment of its own; the programs are taken from
// $LUMITRA_BIN_DIR, or from the directory of this program.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "lumitra/devicelink/port_channel.h"
#include "lumitra/devicelink/terminal_model.h"
#include "lumitra/facts/registry.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"
#include "lumitra/platform/windows.h"
#include "lumitra/wload30d/download.h"
#include "lumitra/wload30d/startup_probe.h"
#include "lumitra/wload30d/string_table.h"
#include "termsim_client.h"

// Declared here to pass this process's environment to each spawned dialog program, including the
// variables main sets with setenv.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace lumitra;
using namespace lumitra::wload30d;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kBlocks = 512;
constexpr double kLineRate = 115200.0;
// Ten bits a character are eight data bits framed by one start bit and one stop bit, so 115200
// bit/s carries 11520 characters a second.
constexpr double kBitsPerCharacter = 10.0;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Takes its own copy, so sorting leaves the caller's figures in their order. For an even count it
// returns the upper of the two middle values (index 2 of four), and 0 for an empty list.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// An explicit, non-empty LUMITRA_BIN_DIR wins; otherwise the directory holding the running
// executable, read through the Linux /proc link.
fs::path binDirectory() {
    if (const char* bin = std::getenv("LUMITRA_BIN_DIR"); bin && *bin)
        return bin;
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// Checks the condition about once a millisecond until it holds or the limit passes. It checks once
// more after the limit, so a state reached during the last sleep still counts.
bool poll(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return condition();
}

// Registers the terminal that the download and the dialog look for. "Connected TA" names the
// model, and both device instances of its hardware key get "PORTNAME" COM2, the port termsim is
// started on. Only instance 0 gets "AttachedTo".
void installTerminal(std::string_view code) {
    const auto* info = devicelink::findModelByCode(code);
    auto settings = platform::RegistryKey::create(platform::Hive::CurrentUser, facts::kSettingsKey);
    settings->set(facts::kConnectedTaValue, platform::RegistryValue::string(code));
    for (int instance : {0, 1}) {
        auto key = platform::RegistryKey::create(platform::Hive::LocalMachine,
                                                 devicelink::instanceKey(info->hardwareKey, instance));
        key->set(facts::kPortNameValue, platform::RegistryValue::string("COM2"));
        if (instance == 0)
            key->set(facts::kAttachedToValue, platform::RegistryValue::string("COM2"));
    }
}

// Each block is 1027 bytes: its number modulo 256, then a pattern built from the position and the
// block number, so neighbouring blocks differ. Block 300, for example, starts with byte 44.
void writeImage(const fs::path& path, int blocks) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int number = 0; number < blocks; ++number) {
        std::string block(1027, '\0');
        block[0] = static_cast<char>(number % 256);
        for (std::size_t i = 1; i < block.size(); ++i)
            block[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(number) * 7) & 0xFF);
        // Only the last block carries these two closing bytes.
        if (number == blocks - 1) {
            block[1025] = 0x05;
            block[1026] = 0x02;
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

// Notes when the transfer of blocks begins and ends; shows nothing.
class TimingUi : public UpgradeUi {
public:
    // Times the block phase from two logged lines, the transfer-start text and the finishing text,
    // each compared to the program's loaded string. Every other line only becomes the last one
    // seen.
    void logLine(std::string_view text) override {
        if (text == loadString(text::kTransferStarts))
            blocksFrom = Clock::now();
        if (text == loadString(text::kFinishing))
            blocksUntil = Clock::now();
        last = std::string(text);
    }
    void setProgress(int) override {}
    void stepProgress() override {}
    void setPercentText(std::string_view) override {}
    void showPercentText() override {}
    void setRunEnabled(bool) override {}
    void setRerunEnabled(bool) override {}
    void repaint() override {}
    void checkModelButton(int) override {}
    void showWaitCursor() override {}
    void showArrowCursor() override {}
    void showMessage(std::string_view, std::string_view, MessageIcon, bool) override {}
    // Agreeing at once lets the download run without anyone answering a prompt.
    bool confirmUpgrade(std::string_view) override { return true; }

    Clock::time_point blocksFrom{}, blocksUntil{};
    std::string last;
};

struct Transfer {
    double total = 0;   // the whole download, check and entry included
    double blocks = 0;  // from the first block to the end test
    double cpu = 0;     // the downloading thread's own processor time
    bool completed = false;
};

// Counts processor time of the calling thread only, so the simulator's process and any other
// threads are not included.
double threadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Starts a fresh simulator for each run, so its block count belongs to this transfer alone. The
// paced run holds the line to the real rate; the unpaced run goes as fast as the pseudo-terminal
// allows.
Transfer loadImage(bool paced) {
    termsim::Launch launch;
    launch.arguments = {"--com", "COM2", "--model", "QBX330DX", "--memory", "4M"};
    if (paced)
        launch.arguments.push_back("--pace");
    std::string error;
    auto terminal = termsim::Simulator::start(launch, &error);
    Transfer result;
    if (!terminal) {
        std::fprintf(stderr, "wload30d_bench: %s\n", error.c_str());
        return result;
    }
    UpgradeState state;
    // This is the Windows-style path of the install directory; main writes the image as
    // drive_c/SQBXISDN under the temporary root.
    state.programDirectory = "C:\\SQBXISDN";
    state.selectedModel = kModelQbx330dx;
    TimingUi ui;
    auto start = Clock::now();
    const double cpuBefore = threadCpuSeconds();
    // Runs the download on this thread, which the processor-time figure relies on.
    DownloadEnd end = DownloadImage(state, ui, true);
    result.cpu = threadCpuSeconds() - cpuBefore;
    result.total = secondsSince(start);
    result.blocks = std::chrono::duration<double>(ui.blocksUntil - ui.blocksFrom).count();
    // Completion needs both the program's own verdict and the simulator's count of received
    // blocks, compared as text with "512".
    result.completed = end == DownloadEnd::Completed && terminal->get("blocks") == std::to_string(kBlocks);
    return result;
}

// Reads the VmRSS line of /proc/<pid>/status. stol skips the spaces after the label and stops at "
// kB"; the result is -1 when the line or the file is absent.
long residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Starts the program with only its own path as argument and sends its standard output and error to
// /dev/null, so its output does not mix with the report. Returns -1 when posix_spawn fails.
pid_t spawn(const fs::path& program) {
    std::string path = program.string();
    std::vector<char*> argv{path.data(), nullptr};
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

// Asks the process to end, gives it five seconds, then kills it. Both waits also reap the process,
// so no zombie is left.
void stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    if (!poll([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, 5s)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

struct DialogFigures {
    std::vector<double> published;
    std::vector<double> probeWait;
    long residentKb = -1;
};

// One unpaced simulator serves all starts. Each start is timed from spawn to the titled window
// appearing, and the last start also waits until idle and records its memory. Any failed start,
// missing window or missing exit ends the measurement with false.
bool measureDialog(const fs::path& installed, int starts, DialogFigures& figures) {
    termsim::Launch launch;
    launch.arguments = {"--com", "COM2", "--model", "QBX330DX"};
    auto terminal = termsim::Simulator::start(launch);
    if (!terminal)
        return false;
    for (int run = 0; run < starts; ++run) {
        auto start = Clock::now();
        pid_t program = spawn(installed);
        if (program < 0 || !poll([] { return platform::findWindow(kProgramTitle).has_value(); })) {
            if (program > 0)
                stop(program);
            return false;
        }
        figures.published.push_back(secondsSince(start) * 1000);
        if (run == starts - 1) {
            // Idle: detection has asked its questions and logged them.
            std::this_thread::sleep_for(2s);
            figures.residentKb = residentKilobytes(program);
        }
        auto window = platform::findWindow(kProgramTitle);
        // Posts command 2 to the dialog, then expects the process to exit within ten seconds. A
        // start that does not end is stopped and counts as a failure.
        if (window)
            platform::postCommand(*window, 2);
        if (!poll([&] { return ::waitpid(program, nullptr, WNOHANG) == program; }, 10s)) {
            stop(program);
            return false;
        }
    }
    // The probe alone, in this process: its wait ends at the first byte.
    for (int run = 0; run < starts; ++run) {
        UpgradeState state;
        TimingUi ui;
        // A static gives one fixed address to use as the owner key across all probe runs.
        static int owner;
        auto start = Clock::now();
        // Any probe result other than Answered ends the measurement with false.
        if (StartupProbe(&owner, state, ui) != ProbeResult::Answered)
            return false;
        figures.probeWait.push_back(secondsSince(start) * 1000);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Defaults to five starts; a non-numeric argument gives 0.
    const int starts = argc > 1 ? std::atoi(argv[1]) : 5;
    std::string pattern = (fs::temp_directory_path() / "wload30d-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so the string's own buffer is passed. Failure ends
    // with status 1 before anything is written.
    if (!::mkdtemp(pattern.data()))
        return 1;
    const fs::path root = pattern;
    ::setenv("LUMITRA_ROOT", root.c_str(), 1);
    ::setenv("LUMITRA_BIN_DIR", binDirectory().c_str(), 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::Environment::current().ensureCreated();
    installTerminal("330");
    const fs::path directory = root / "drive_c" / "SQBXISDN";
    writeImage(directory / "DAT330M4.BIN", kBlocks);

    // 512 x 1028 x 10 / 115200 = 45.69 s, the time the line needs for the bytes both ways at full
    // rate.
    const double lineSeconds = kBlocks * 1028 * kBitsPerCharacter / kLineRate;
    Transfer paced = loadImage(true);
    Transfer unpaced = loadImage(false);
    // The dialog runs from the install directory under the name WLOAD30D.EXE, copied there only
    // after both transfers.
    fs::copy_file(binDirectory() / "wload30d", directory / "WLOAD30D.EXE");
    DialogFigures dialog;
    bool dialogMeasured = measureDialog(directory / "WLOAD30D.EXE", starts, dialog);
    // The temporary environment is removed before the results are checked, so a failed run also
    // leaves nothing behind.
    fs::remove_all(root);
    if (!paced.completed || !unpaced.completed || !dialogMeasured) {
        std::fprintf(stderr, "wload30d_bench: a run failed (paced %d, unpaced %d, dialog %d)\n", paced.completed,
                     unpaced.completed, dialogMeasured);
        return 1;
    }

    std::printf("512-block image, termsim paced at 115200 bit/s both ways:\n");
    std::printf("  blocks transferred in %.2f s (whole download with check and entry %.2f s)\n", paced.blocks,
                paced.total);
    std::printf("  line time of the bytes both ways: 512 x 1028 x 10 / 115200 = %.2f s\n", lineSeconds);
    // A block phase of 50 s, for example, gives 45.69 / 50 = 91.4 % of line rate.
    std::printf("  ratio line time / transfer time: %.1f %% of line rate\n", 100.0 * lineSeconds / paced.blocks);
    std::printf("host cost per block on an unpaced pseudo-terminal: %.3f ms (512 blocks in %.3f s, the simulator's "
                "turn included)\n",
                1000.0 * unpaced.blocks / kBlocks, unpaced.blocks);
    // The per-byte time divides by the 512 x 1027 = 525824 bytes of the image.
    std::printf("  of which the program's own processor time: %.3f ms per block (%.2f us per byte written)\n",
                1000.0 * unpaced.cpu / kBlocks, 1e6 * unpaced.cpu / (kBlocks * 1027.0));
    std::printf("start-up to the dialog published: median %.1f ms, max %.1f ms (%d starts)\n",
                median(dialog.published), *std::max_element(dialog.published.begin(), dialog.published.end()),
                starts);
    std::printf("  of which the start-up probe (waits up to 1050 ms, ends at the first byte): median %.1f ms\n",
                median(dialog.probeWait));
    std::printf("idle resident memory of the dialog: %ld kB\n", dialog.residentKb);
    return 0;
}
