#pragma once
// Test tooling: starts the terminal simulator as a child process and steers
// it through its control socket, so tests of any program can put a terminal
// on a pseudo-terminal, map it as a COM port of their environment, change its
// state and inject faults.
//
//   auto terminal = termsim::Simulator::start({.arguments = {"--com", "COM2"},
//                                              .environment = {{"LUMITRA_ROOT", root}}});
//   terminal->set("offhook", "1");
//   terminal->fault("truncate 3");
//   terminal->fault("reply AT#DN% ERROR3");   // the next commit is refused
//   auto record = terminal->get("record");
//
// The child gets SIGKILL when the thread that started it ends, so a crashed
// test leaves no simulator behind; the destructor stops it with SIGTERM.

#include "termsim_control.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace termsim {

struct Launch {
    std::vector<std::string> arguments;  // termsim options, e.g. {"--model", "QBX330DX"}
    // Variables set (or replaced) in the child's environment, e.g. LUMITRA_ROOT.
    std::vector<std::pair<std::string, std::string>> environment;
    // The termsim executable; empty means $LUMITRA_BIN_DIR/termsim.
    std::filesystem::path program;
    std::chrono::milliseconds startTimeout{10000};
};

class Simulator {
public:
    // Starts termsim and waits until it has printed its device and control
    // socket. Nothing (with error set) when it cannot start or ends at once.
    static std::unique_ptr<Simulator> start(const Launch& launch, std::string* error = nullptr);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    const std::filesystem::path& device() const { return device_; }
    const std::filesystem::path& controlSocket() const { return controlSocket_; }
    pid_t pid() const { return pid_; }

    // One control request (see termsim --help); nothing when unreachable.
    std::optional<ControlReply> control(std::string_view request) const;
    // "get KEY": the value, or nothing on an error.
    std::optional<std::string> get(std::string_view key) const;
    // "set KEY VALUE" and "fault WHAT": whether the simulator took it.
    bool set(std::string_view key, std::string_view value) const;
    bool fault(std::string_view what) const;
    bool powerCycle() const;
    // Polls "get KEY" until it gives value or the timeout passes.
    bool awaitValue(std::string_view key, std::string_view value,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(10000)) const;

    // SIGTERM and wait; the exit status (128 + signal when a signal ended
    // it), or nothing when it had to be killed.
    std::optional<int> stop(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

private:
    Simulator() = default;
    std::optional<int> awaitExit(std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    int processFd_ = -1;  // pidfd, to wait with a deadline
    std::filesystem::path device_;
    std::filesystem::path controlSocket_;
};

// The termsim executable next to the programs under test ($LUMITRA_BIN_DIR).
std::filesystem::path defaultProgram();

} // namespace termsim
