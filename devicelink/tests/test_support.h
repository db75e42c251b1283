#pragma once
// What the device link's tests share: a fresh environment per test, the
// terminal's registry keys, and the far end of a pseudo-terminal that a test
// drives itself.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <string_view>
#include <thread>
#include <vector>

#include "lumitra/platform/time.h"
#include "lumitra/devicelink/probe.h"
#include "lumitra/devicelink/switch_defaults.h"
#include "lumitra/testsupport/child_process.h"
#include "lumitra/testsupport/temporary_root.h"
#include "termsim_client.h"
#include "lumitra/devicelink/terminal_model.h"

namespace lumitra::devicelink::test {

using namespace std::chrono_literals;

// A fresh environment root for one test: LUMITRA_ROOT names it (for a test
// run in its own process, as ctest does) and the registry of this process
// is switched to it (for several tests in one process). The device link's
// process-wide state is reset.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // The trace file of the test, created and open.
    std::filesystem::path openTraceFile();
    std::string traceText() const;

private:
    testsupport::TemporaryRoot temporaryRoot_;
    std::filesystem::path root_;
};

// The terminal's keys as its installation and Plug and Play leave them.
void setConnectedTa(std::string_view code);
void setInstanceValue(TerminalModel model, int instance, std::string_view name, std::string_view value);
// "Connected TA" for the model; both instances with "PORTNAME" = port, and
// instance 0 with "AttachedTo" = port.
void installTerminal(TerminalModel model, std::string_view port);
std::optional<std::string> instanceValue(TerminalModel model, int instance, std::string_view name);
// Maps COMn of the environment to a device; removes the mapping for an empty
// path.
void mapPort(std::string_view comName, const std::filesystem::path& device);

// The terminal simulator, its line mapped as COM2 of the environment.
// Nothing when it does not start (error says why). With
// DEVICELINK_TERMSIM_TRANSCRIPT naming a directory, the simulator writes its
// transcript there (PID.txt), for looking into a failed run.
std::unique_ptr<termsim::Simulator> startSimulator(std::vector<std::string> arguments, std::string* error);

// The terminal's end of a pseudo-terminal pair. The device link opens the
// other end through a COM mapping.
class PtyPeer {
public:
    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    const std::filesystem::path& device() const { return device_; }

    void send(std::string_view bytes);
    // Bytes received until `done` says so or the limit passes.
    std::string receiveUntil(const std::function<bool(const std::string&)>& done,
                             std::chrono::milliseconds limit = 10s);
    std::string receiveCommand(std::chrono::milliseconds limit = 10s);

    // Answers every command line (ended by CR) on a thread of its own.
    using Responder = std::function<std::string(std::string_view command)>;
    void answerWith(Responder responder);
    void stopAnswering();
    // Command lines received by the responder so far.
    std::vector<std::string> commands() const;

    // Hangs up: closes both ends the peer holds.
    void hangUp();

private:
    void answerLoop(Responder responder);

    int master_ = -1;
    int slave_ = -1;  // kept open so the line does not hang up between opens
    std::filesystem::path device_;
    std::thread responder_;
    std::atomic<bool> answering_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
};

// Another process holding a COM port of the environment, for as long as
// this object lives.
class PortHolder {
public:
    explicit PortHolder(std::string_view comName);
    ~PortHolder();
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;
    // Whether the other process said it holds the port.
    bool holds() const { return holds_; }

private:
    testsupport::ChildProcess child_;
    bool holds_ = false;
};

// The program's side of the probe: what it was asked to show, in order.
class RecordingUi final : public ProbeUi {
public:
    void showWaitCursor() override { events += "wait;"; }
    void showArrowCursor() override { events += "arrow;"; }
    void showMessage(int stringId, std::string_view text, MessageIcon icon) override {
        events += "message " + std::to_string(stringId) + (icon == MessageIcon::Stop ? " stop;" : " exclamation;");
        messageText = text;
    }
    void destroyMainWindow() override { events += "destroy;"; }

    std::string events;
    std::string messageText;
};

// A switch-type page with these buttons selected.
class PageShowing final : public SwitchTypeSelection {
public:
    explicit PageShowing(std::vector<SwitchType> selected) : selected_(std::move(selected)) {}
    bool isSelected(SwitchType type) const override {
        return std::find(selected_.begin(), selected_.end(), type) != selected_.end();
    }

private:
    std::vector<SwitchType> selected_;
};

using testsupport::waitUntil;

} // namespace lumitra::devicelink::test
