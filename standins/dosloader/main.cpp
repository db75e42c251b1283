// A stand-in for the terminal's DOS firmware loaders (LOAD3X0D.EXE and
// ROMPUSH.EXE), which lie outside the suite: it says what it is, and, as the
// DOS box of a finished loader does, leaves a window titled "완료 - <name>"
// until someone closes it. Built twice, once under each name.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "lumitra/platform/windows.h"

#ifndef LOADER_NAME
#error "LOADER_NAME names the loader this stand-in plays"
#endif

namespace {

volatile std::sig_atomic_t stopRequested = 0;

using namespace lumitra::platform;

struct Closing {
    std::mutex mutex;
    std::condition_variable closed;
    bool done = false;

    void close() {
        std::lock_guard lock(mutex);
        done = true;
        closed.notify_all();
    }
};

Closing& closing() {
    static Closing instance;
    return instance;
}

// The finished loader's window: nothing to press, it can only be closed.
class FinishedWindow : public WindowHandler {
public:
    WindowError command(int) override { return WindowError::NoControl; }
    std::optional<std::string> controlText(const ControlAddress&) override { return std::nullopt; }
    WindowError setControl(const ControlAddress&, std::string_view) override { return WindowError::NoControl; }
    std::vector<ControlInfo> controls() override { return {}; }
    void activate() override {}
    void close() override { closing().close(); }
};

extern "C" void stopOnSignal(int) {
    // Only async-signal-safe work here: the main thread looks again soon.
    stopRequested = 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string name = LOADER_NAME;
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("%s: stand-in for the DOS firmware loader %s.EXE. It does not load anything; it\n"
                    "publishes the window \"완료 - %s\" that a finished loader leaves, and ends when\n"
                    "that window is closed (or on SIGTERM).\n",
                    argv[0], name.c_str(), name.c_str());
        return 0;
    }
    std::printf("%s stand-in: the DOS firmware loader %s.EXE; finished\n", name.c_str(), name.c_str());
    std::fflush(stdout);
    std::signal(SIGTERM, stopOnSignal);
    std::signal(SIGINT, stopOnSignal);
    PublishedWindow window("완료 - " + name, std::make_shared<FinishedWindow>());
    Closing& state = closing();
    std::unique_lock lock(state.mutex);
    while (!state.done && !stopRequested)
        state.closed.wait_for(lock, std::chrono::milliseconds(200));
    return 0;
}
