// Round trip of a command sent to a published window of another process and
// answered: once to a plain window (no Qt) and once to a Qt widget window,
// whose handler runs on the widget's thread. Also a look-up by title, for
// comparison. Prints p50, p99 and p99.9 in microseconds.
//
//   window_bench [--iterations N]
//
// The bench starts itself twice more, as the two publishing programs, in a
// fresh temporary environment.

#include "lumitra/platform/qt/window.h"
#include "lumitra/platform/windows.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Passed to posix_spawn so both publishing children inherit LUMITRA_ROOT and QT_QPA_PLATFORM.
extern char** environ;

namespace {

namespace platform = lumitra::platform;
using Clock = std::chrono::steady_clock;

constexpr const char* kCoreTitle = "window_bench core";
// The bench and the Qt child each use this title: the child to set it and the bench to find the
// window. It holds non-ASCII characters, so it is read with fromUtf8.
constexpr const char* kQtTitle = "window_bench Qt 관리자";

// Answers every request at once and successfully: a fixed text, no controls, and nothing done on
// command, activate or close.
class TrivialWindow : public platform::WindowHandler {
public:
    platform::WindowError command(int) override { return platform::WindowError::None; }
    std::optional<std::string> controlText(const platform::ControlAddress&) override { return "text"; }
    platform::WindowError setControl(const platform::ControlAddress&, std::string_view) override {
        return platform::WindowError::None;
    }
    std::vector<platform::ControlInfo> controls() override { return {}; }
    void activate() override {}
    void close() override {}
};

// The window stays published as long as this object lives. pause never returns here, so the child
// runs until it is killed.
int serveCore() {
    platform::PublishedWindow window(kCoreTitle, std::make_shared<TrivialWindow>());
    for (;;)
        ::pause();
}

// The button gets control id 1, the id that the bench's controlText call {0, 1} reads. The window
// is published only after its layout is built, and exec serves requests until the process is
// killed.
int serveQt(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QString::fromUtf8(kQtTitle));
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("DCD"));
    layout->addWidget(button);
    platform::qt::setControlId(button, 1);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    platform::qt::publishWindow(&window);
    return application.exec();
}

// Starts this same executable again with the role as its only argument, and returns −1 if the
// spawn fails.
pid_t startSelf(const char* role) {
    char self[] = "/proc/self/exe";
    std::string roleArgument = role;
    char* argv[] = {self, roleArgument.data(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0)
        return -1;
    return pid;
}

// Polls by title every 10 ms for up to 20 s, and returns the first match or nullopt.
std::optional<platform::WindowRef> awaitWindow(const char* title) {
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        if (auto window = platform::findWindow(title))
            return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

void report(const char* what, std::vector<double> micros) {
    std::sort(micros.begin(), micros.end());
    // Same index rule as elsewhere: fraction × (n − 1), truncated. With 20000 samples, p99.9 is
    // index 19979, and max is the last sample.
    auto at = [&](double fraction) { return micros[static_cast<size_t>(fraction * static_cast<double>(micros.size() - 1))]; };
    std::printf("%-34s n=%-6zu p50 %8.1f us   p99 %8.1f us   p99.9 %8.1f us   max %8.1f us\n", what, micros.size(),
                at(0.50), at(0.99), at(0.999), micros.back());
}

// Times each call; false ends the run (the window went away).
bool measure(const char* what, int iterations, const std::function<bool()>& call) {
    // Makes iterations / 20 untimed calls first (1000 for 20000). A failure here ends the series
    // before anything is reported.
    for (int i = 0; i < iterations / 20; ++i)  // warm-up: connections, caches
        if (!call())
            return false;
    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(iterations));
    // The first failing call drops the whole series unreported. report runs only after every call
    // succeeded.
    for (int i = 0; i < iterations; ++i) {
        auto start = Clock::now();
        if (!call())
            return false;
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    report(what, std::move(micros));
    return true;
}

bool sendsAnswered(const platform::WindowRef& window) {
    // Sends command 1 and waits up to 5 s for the answer. Any result other than None counts as a
    // failure.
    return platform::sendCommand(window, 1, std::chrono::seconds(5)) == platform::WindowError::None;
}

int runBench(int iterations) {
    char pattern[] = "/tmp/lumitra-window-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    std::filesystem::path root = pattern;
    ::setenv("LUMITRA_ROOT", root.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // Both children are started before either window is awaited, so they come up in parallel. A
    // failed spawn gives −1, its window never appears, and the wait ends after 20 s.
    pid_t core = startSelf("--serve-core");
    pid_t qt = startSelf("--serve-qt");
    auto coreWindow = awaitWindow(kCoreTitle);
    auto qtWindow = awaitWindow(kQtTitle);
    bool ok = coreWindow && qtWindow;
    if (!ok)
        std::fprintf(stderr, "window_bench: the publishing programs did not come up\n");

    if (ok) {
        std::printf("window round trips, %d iterations each\n", iterations);
        // The && chain runs each series only if the previous one succeeded. For 20000 iterations,
        // controlText takes 5000 samples and findWindow 1000.
        ok = measure("sendCommand, plain window", iterations, [&] { return sendsAnswered(*coreWindow); }) &&
             measure("sendCommand, Qt widget window", iterations, [&] { return sendsAnswered(*qtWindow); }) &&
             measure("controlText, Qt widget window", iterations / 4, [&] {
                 return platform::controlText(*qtWindow, {0, 1}).has_value();
             }) &&
             measure("findWindow by title", iterations / 20, [] { return platform::findWindow(kQtTitle).has_value(); });
        if (!ok)
            std::fprintf(stderr, "window_bench: a window stopped answering\n");
    }

    // Only children that were actually spawned are killed. SIGKILL is needed because neither serve
    // loop ends by itself, and waitpid reaps each child before the directory is removed.
    for (pid_t pid : {core, qt}) {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::string role = argc > 1 ? argv[1] : "";
    // A child started with a role arranges to get SIGKILL when the bench that spawned it dies,
    // then serves its window and never returns to the bench code.
    if (role == "--serve-core" || role == "--serve-qt") {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        return role == "--serve-core" ? serveCore() : serveQt(argc, argv);
    }
    // Defaults to 20000. "--iterations N" sets it, but never below 100, and any other arguments
    // are ignored.
    int iterations = 20000;
    if (role == "--iterations" && argc > 2)
        iterations = std::max(100, std::atoi(argv[2]));
    return runBench(iterations);
}
