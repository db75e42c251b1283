// The configuration program's speed, against the terminal simulator:
//
// - start-up: from starting sqbxdset to its main dialog being published with
//   the first page shown (the program as a process), and, inside one process,
//   the same road in its parts: the presence probe (whose own wait for the
//   terminal's answer ends at the first byte back), the dialog's initialisation with the
//   first read of the record, and showing the first page;
// - save: a full write of a changed record (two halves and the commit, each
//   answered "OK"), and for comparison the read of the record.
//
//   sqbxdset_bench [RUNS]
//
// Prints the median and the slowest run of each in milliseconds. Runs in a
// temporary environment of its own; the programs are taken from
// $LUMITRA_BIN_DIR, or from the directory of this program.

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lumitra/devicelink/port_lookup.h"
#include "lumitra/platform/windows.h"
#include "lumitra/sqbxdset/config_transfer.h"
#include "lumitra/sqbxdset/string_table.h"
#include "lumitra/testsupport/child_process.h"
#include "lumitra/testsupport/temporary_root.h"
#include "main_dialog.h"
#include "page3_product_info.h"
#include "scripted_terminal.h"
#include "session.h"
#include "termsim_client.h"
#include "window_waits.h"

namespace {

namespace fs = std::filesystem;
using namespace lumitra;
using namespace lumitra::sqbxdset;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
    double median = 0;
    double slowest = 0;
};

Figures figuresOf(std::vector<double> samples) {
    if (samples.empty()) return {};
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples.back()};
}

void print(const char* what, const std::vector<double>& samples) {
    const Figures figures = figuresOf(samples);
    std::printf("%-44s median %8.2f ms   slowest %8.2f ms   (%zu runs)\n", what, figures.median, figures.slowest,
                samples.size());
}

void useProgramsNextToThisOne(const char* argv0) {
    if (std::getenv("LUMITRA_BIN_DIR")) return;
    std::error_code ignored;
    const fs::path self = fs::canonical("/proc/self/exe", ignored);
    ::setenv("LUMITRA_BIN_DIR", (self.empty() ? fs::path(argv0) : self).parent_path().c_str(), 1);
}

std::unique_ptr<termsim::Simulator> startSimulator(const fs::path& root) {
    termsim::Launch launch;
    // The record stays in the simulator's memory: a record file would add
    // the simulator's own disk flushes to every save.
    launch.arguments = {"--com", "COM2"};
    launch.environment = {{"LUMITRA_ROOT", root.string()}};
    std::string error;
    auto simulator = termsim::Simulator::start(launch, &error);
    if (!simulator) std::fprintf(stderr, "termsim: %s\n", error.c_str());
    return simulator;
}

// The program as a process: start to main dialog published.
std::vector<double> measureProgramStartUp(int runs) {
    const std::string title(loadString(text::kProgramTitle));
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        auto program = std::make_unique<testsupport::ChildProcess>("sqbxdset", std::vector<std::string>{});
        const auto window = program->started() ? testing::awaitWindow(title) : std::nullopt;
        if (!window) {
            std::fprintf(stderr, "sqbxdset did not show its dialog\n");
            break;
        }
        samples.push_back(millisecondsSince(start));
        platform::postCommand(*window, 2);
        program->waitForExit();
    }
    return samples;
}

struct StartUpParts {
    std::vector<double> probe, initialise, firstPage;
};

// The same road inside this process, in its parts.
StartUpParts measureStartUpParts(int runs) {
    StartUpParts parts;
    for (int run = 0; run < runs; ++run) {
        Session session;
        ConfigurationDialog dialog(session);
        auto start = Clock::now();
        if (!dialog.probe()) break;
        parts.probe.push_back(millisecondsSince(start));
        start = Clock::now();
        dialog.initialise();
        parts.initialise.push_back(millisecondsSince(start));
        start = Clock::now();
        dialog.show();
        while (!dialog.page3()->isVisible()) QApplication::processEvents();
        QApplication::processEvents();
        parts.firstPage.push_back(millisecondsSince(start));
        dialog.hide();
    }
    return parts;
}

struct TransferFigures {
    std::vector<double> save, read;
};

TransferFigures measureTransfer(int runs) {
    TransferFigures figures;
    ConfigState state;
    if (ConfigGet(state) != ConfigGetError::None) return figures;
    for (int run = 0; run < runs; ++run) {
        auto start = Clock::now();
        if (ConfigGet(state) != ConfigGetError::None) break;
        figures.read.push_back(millisecondsSince(start));
        // A different switch type every time, so every save has to write.
        state.settings->switchType = (state.settings->switchType + 1) % 5;
        start = Clock::now();
        if (ConfigSet(state) != ConfigSetResult::Written) {
            std::fprintf(stderr, "save failed\n");
            break;
        }
        figures.save.push_back(millisecondsSince(start));
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    useProgramsNextToThisOne(argv[0]);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const testsupport::TemporaryRoot environment;
    const fs::path root = environment.path();
    if (root.empty())
        return 1;
    testing::installTerminal("320", "Enum\\KORVANIS\\SQBX320D\\000", "COM2");
    auto simulator = startSimulator(root);
    if (!simulator) return 1;

    QApplication application(argc, argv);
    print("start-up, process to dialog published", measureProgramStartUp(runs));
    const StartUpParts parts = measureStartUpParts(runs);
    print("  in process: presence probe", parts.probe);
    print("  in process: initialisation with first read", parts.initialise);
    print("  in process: first page shown", parts.firstPage);
    const TransferFigures transfer = measureTransfer(runs * 5);
    print("save of a changed record (3 commands)", transfer.save);
    print("read of the record (for comparison)", transfer.read);
    return 0;
}
