#pragma once
// The running simulator: the pseudo-terminal, the terminal behind it, the
// faults, the transcript, the record file and the control socket, served by
// one event loop on one thread until SIGTERM or SIGINT.

#include "answer_faults.h"
#include "control_server.h"
#include "line_writer.h"
#include "options.h"
#include "pseudo_terminal.h"
#include "record_store.h"
#include "terminal.h"
#include "transcript.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace termsim {

class Simulator : private TerminalListener {
public:
    explicit Simulator(ServeOptions options);
    ~Simulator() override;

    // Serves until stopped; the process exit status.
    int run();

    // One control request, one reply line (see the help text).
    std::string executeControl(std::string_view request);

private:
    bool setUp(std::string* error);
    bool mapComPort(std::string* error);
    void unmapComPort();
    void serve();
    void followLine(TimePoint now);
    void receive(std::span<const uint8_t> bytes, TimePoint now);
    TimePoint arrivalOfNextByte(TimePoint now, const std::optional<LineRate>& rate);
    bool hangUpDue() const;
    void portClosed(TimePoint now);
    void hangUp();
    std::optional<TimePoint> nextWake(TimePoint now) const;

    std::string get(std::string_view key) const;
    std::string set(std::string_view key, std::string_view value);
    std::string fault(const std::vector<std::string_view>& words);
    std::string status() const;

    // TerminalListener
    void recordChanged(const ConfigRecord& record) override;
    void transferStarted() override;
    void blockAccepted(std::span<const uint8_t> block, int number) override;
    void note(std::string_view text) override;

    ServeOptions options_;
    std::optional<RecordStore> store_;
    Transcript transcript_;
    std::unique_ptr<PseudoTerminal> pty_;
    std::unique_ptr<ControlServer> control_;
    std::unique_ptr<Terminal> terminal_;
    std::unique_ptr<LineWriter> writer_;
    AnswerFaults faults_;
    NoiseSource noise_;
    uint64_t bytesReceived_ = 0;
    // When the PC's line has carried the last byte received (paced input).
    TimePoint inputLineFreeAt_{};
    int signalFd_ = -1;
    int flashFd_ = -1;
    bool comMapped_ = false;
};

} // namespace termsim
