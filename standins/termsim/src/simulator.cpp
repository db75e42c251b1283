/*
 * Runs the simulator. setUp builds the parts in order: stop-signal descriptor, record, transcript,
 * pseudo-terminal, control socket, terminal, line writer, COM link. run then prints the line and
 * socket paths and enters serve, a ppoll loop over signals, the line's master, its open watch and
 * the control sockets. followLine and receive pass the PC's bytes to the Terminal, whose answers
 * are shaped by the faults and queued on the LineWriter. The terminal calls back into
 * recordChanged, transferStarted and blockAccepted to store the record and the flash image.
 */
#include "simulator.h"

#include "lumitra/platform/environment.h"
#include "lumitra/platform/serial.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace termsim {

namespace {

// Falls back to /tmp when XDG_RUNTIME_DIR is unset or empty. The process id keeps simulators
// running side by side on different sockets.
std::filesystem::path derivedControlSocket() {
    std::string name = "termsim-" + std::to_string(::getpid()) + ".sock";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::filesystem::path path = std::filesystem::path(runtime && *runtime ? runtime : "/tmp") / name;
    // A Unix socket path has room for 107 characters.
    if (path.native().size() > 100)
        path = std::filesystem::path("/tmp") / name;
    return path;
}

// ASCII-only lowering, used for the link name: "COM2" becomes "com2" under dosDevices.
std::string lowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A deadline already past is clamped to zero, so ppoll returns at once rather than being given a
// negative time. 1.5 s left gives {1, 500000000}.
timespec timespecUntil(TimePoint wake, TimePoint now) {
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(wake - now);
    if (left.count() < 0)
        left = std::chrono::nanoseconds(0);
    return timespec{static_cast<time_t>(left.count() / 1'000'000'000),
                    static_cast<long>(left.count() % 1'000'000'000)};
}

} // namespace

Simulator::Simulator(ServeOptions options) : options_(std::move(options)) {}

// unmapComPort checks comMapped_, so this is harmless after a hang-up or a failed set-up.
Simulator::~Simulator() {
    unmapComPort();
    if (flashFd_ >= 0)
        ::close(flashFd_);
    if (signalFd_ >= 0)
        ::close(signalFd_);
}

// Exit status 1 when set-up fails. stdout is flushed because a parent reading the two path lines
// through a pipe would otherwise see nothing until the buffer filled.
int Simulator::run() {
    std::string error;
    if (!setUp(&error)) {
        std::fprintf(stderr, "termsim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n%s\n", pty_->device().c_str(), control_->path().c_str());
    std::fflush(stdout);
    serve();
    note("stopped");
    return 0;
}

// The stop signals are blocked before signalfd takes them, so they arrive as readable data instead
// of ending the process. SIGPIPE is ignored so a write to a closed socket fails with an error
// rather than killing the simulator. Parts left by a failure midway are closed by the destructor.
bool Simulator::setUp(std::string* error) {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    signalFd_ = ::signalfd(-1, &stopSignals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signalFd_ < 0) {
        *error = std::string("cannot receive signals: ") + std::strerror(errno);
        return false;
    }

    const Identity identity{options_.model, options_.firmware, options_.memory};
    // Starts from the model's factory record; a record file, when given, supplies the record
    // instead.
    TerminalState initial{identity, factoryRecord(options_.model, kFactorySwitchType), false, 0, std::nullopt,
                          std::nullopt, 0};
    if (options_.recordFile) {
        store_.emplace(*options_.recordFile);
        auto record = store_->loadOrCreate(initial.record, error);
        if (!record)
            return false;
        initial.record = *record;
    }
    if (options_.transcriptFile && !transcript_.open(*options_.transcriptFile, error))
        return false;

    pty_ = PseudoTerminal::create(error);
    if (!pty_)
        return false;
    control_ = ControlServer::listen(options_.controlSocket.value_or(derivedControlSocket()), error);
    if (!control_)
        return false;
    // The simulator is the terminal's listener, so record changes and loader events come back into
    // the callbacks below. The loader's idle time is set before an optional enterLoader.
    terminal_ = std::make_unique<Terminal>(std::move(initial), static_cast<TerminalListener&>(*this));
    terminal_->loader().setIdleTime(options_.loaderIdleTime);
    writer_ = std::make_unique<LineWriter>(*pty_, transcript_);
    writer_->setPacing(options_.paced);
    if (options_.inLoader)
        terminal_->enterLoader();
    if (options_.comPort && !mapComPort(error))
        return false;
    note("started on " + pty_->device().string() + ": " + std::string(infoOf(options_.model).name) +
         ", firmware " + options_.firmware.text() + ", memory " + std::string(textOf(options_.memory)));
    return true;
}

// comMapped_ is set only on success, so unmapComPort never removes a link this process did not
// make.
bool Simulator::mapComPort(std::string* error) {
    if (!lumitra::platform::SerialPort::mapPort(*options_.comPort, pty_->device())) {
        *error = "cannot map " + *options_.comPort + " in the environment " +
                 lumitra::platform::Environment::current().root().string();
        return false;
    }
    comMapped_ = true;
    return true;
}

// The link goes with the line: a link left behind would lead to whatever
// pseudo-terminal gets this number next.
void Simulator::unmapComPort() {
    if (!comMapped_)
        return;
    // Cleared first, so a second call (after hangUp, then from the destructor) does nothing.
    comMapped_ = false;
    std::filesystem::path link =
        lumitra::platform::Environment::current().dosDevices() / lowerCase(*options_.comPort);
    std::error_code ignored;
    // The link is removed only while it still points at this pseudo-terminal; any errors are
    // ignored.
    if (std::filesystem::read_symlink(link, ignored) == pty_->device())
        std::filesystem::remove(link, ignored);
}

// The earlier of the writer's next due answer and the loader's deadline; with neither, ppoll waits
// without a timeout.
std::optional<TimePoint> Simulator::nextWake(TimePoint now) const {
    std::optional<TimePoint> wake = writer_->nextWake(now);
    if (auto loaderDeadline = terminal_->nextDeadline(); loaderDeadline && (!wake || *loaderDeadline < *wake))
        wake = loaderDeadline;
    return wake;
}

void Simulator::serve() {
    const ControlServer::Handler handler = [this](std::string_view request) { return executeControl(request); };
    for (;;) {
        TimePoint now = Clock::now();
        std::vector<pollfd> fds;
        fds.push_back({signalFd_, POLLIN, 0});
        // POLLOUT is asked for only while the writer holds bytes waiting for room; otherwise a
        // writable master would end every wait at once.
        short masterEvents = static_cast<short>(POLLIN | (writer_->waitingForRoom() ? POLLOUT : 0));
        // A closed port's master reports a hang-up without end, so it is
        // waited on only while open; the open watch stands in while closed.
        fds.push_back({pty_->pcHasPortOpen() ? pty_->master() : -1, masterEvents, 0});
        fds.push_back({pty_->openWatch(), POLLIN, 0});
        // Positions are fixed: 0 signals, 1 master (or -1, which ppoll skips), 2 open watch, and
        // control descriptors from 3 on. The revents checks and subspan(3) rely on them.
        control_->appendPollFds(fds);
        std::optional<TimePoint> wake = nextWake(now);
        timespec timeout{};
        if (wake)
            timeout = timespecUntil(*wake, now);
        // An interrupted wait falls through with no events, since every pollfd was built with
        // revents 0. Timers and due answers are still handled.
        if (::ppoll(fds.data(), fds.size(), wake ? &timeout : nullptr, nullptr) < 0 && errno != EINTR) {
            std::fprintf(stderr, "termsim: waiting failed: %s\n", std::strerror(errno));
            return;
        }
        now = Clock::now();
        // Any of the blocked stop signals ends serving, even if reading its details fails.
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo signal{};
            if (::read(signalFd_, &signal, sizeof signal) > 0)
                note("signal " + std::to_string(signal.ssi_signo) + " received");
            return;
        }
        // The watch is emptied before the master is read: an open after that
        // read leaves an event behind, which ends the next wait.
        bool lookAtLine = false;
        if (fds[2].revents & POLLIN) {
            pty_->takeOpenEvents();
            lookAtLine = true;
        }
        if (fds[1].revents & POLLOUT)
            writer_->roomAvailable();
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR))
            lookAtLine = true;
        if (lookAtLine)
            followLine(now);
        control_->service(std::span(fds).subspan(3), handler);
        terminal_->tick(now);
        // Last in the pass, so an answer queued during this pass that is already due goes out
        // without another wait.
        writer_->writeDue(now);
    }
}

// Reads all the PC sent and follows its opens and closes, as the master
// tells them.
void Simulator::followLine(TimePoint now) {
    // Reads until a read brings no bytes and no change of port state. A PC that wrote and then
    // closed gives Bytes, then PortFree (open to closed, so portClosed), then PortFree again, and
    // the loop returns.
    uint8_t buffer[4096];
    for (;;) {
        bool wasOpen = pty_->pcHasPortOpen();
        size_t count = 0;
        PseudoTerminal::Input input = pty_->read(buffer, &count);
        if (!wasOpen && pty_->pcHasPortOpen())
            note("port opened on the PC");
        if (input == PseudoTerminal::Input::Bytes) {
            receive(std::span<const uint8_t>(buffer, count), now);
            continue;
        }
        if (wasOpen && !pty_->pcHasPortOpen()) {
            portClosed(now);
            continue;  // a PC may have opened the port again meanwhile
        }
        return;
    }
}

// Bytes are handed to the terminal one at a time, each at the moment it
// arrived: with pacing, no sooner than the line could have carried it after
// the bytes before it, so an answer (a block's verdict above all) can never
// leave faster than the line allows, however quickly the pseudo-terminal
// delivered the bytes.
void Simulator::receive(std::span<const uint8_t> bytes, TimePoint now) {
    bytesReceived_ += bytes.size();
    transcript_.fromPc(bytes);
    // The rate is read from the master on every call, so a rate the PC changes applies from its
    // next bytes.
    std::optional<LineRate> rate = options_.paced ? currentLineRate(pty_->master()) : std::nullopt;
    // Unpaced and without a hang-up to place, the bytes all arrive now and
    // go to the terminal at once.
    const bool byteByByte = rate || terminal_->loader().faults().hangUpInBlock;
    // A step of 1 hands over one byte per call; otherwise the whole buffer goes in one call with
    // one arrival time.
    const size_t step = byteByByte ? 1 : bytes.size();
    for (size_t i = 0; i < bytes.size(); i += step) {
        // Every byte is counted and written to the transcript above, including any that follow a
        // hang-up. Those bytes never reach the terminal.
        TimePoint arrival = arrivalOfNextByte(now, rate);
        for (std::string& answer : terminal_->receive(bytes.subspan(i, step), arrival)) {
            size_t size = answer.size();
            auto shaped = shapeAnswer(std::move(answer), faults_, noise_);
            // Shaped by the reply faults' shaping and the noise source. An empty result means
            // silence; a delivered answer is due at its byte's arrival plus the delay fault.
            if (shaped)
                writer_->send(std::move(*shaped), arrival + faults_.delay);
            else
                note("silence: answer of " + std::to_string(size) + " bytes not sent");
        }
        // Checked after each step, so with byte-by-byte delivery the hang-up falls on exactly the
        // configured byte of the block.
        if (hangUpDue()) {
            note("hang-up in block " + std::to_string(terminal_->loader().blocksAccepted() + 1) + " after " +
                 std::to_string(terminal_->loader().partialBlockBytes()) + " bytes");
            // Reset so the hang-up happens once.
            terminal_->loader().faults().hangUpInBlock.reset();
            hangUp();
            return;
        }
    }
}

// inputLineFreeAt_ carries over between calls. With a character time c, a byte read at t while the
// line is free gets arrival t+c and the next t+2c. Bytes read again at t+c then queue after t+2c.
TimePoint Simulator::arrivalOfNextByte(TimePoint now, const std::optional<LineRate>& rate) {
    if (!rate)
        return now;
    inputLineFreeAt_ = std::max(inputLineFreeAt_, now) +
                       std::chrono::duration_cast<TimePoint::duration>(rate->characterTime());
    return inputLineFreeAt_;
}

// The fault counts blocks from 1, so the block being received is blocksAccepted() + 1. With block
// 2 and 513 bytes, it fires on block 2's 513th byte after block 1 was accepted.
bool Simulator::hangUpDue() const {
    const FirmwareLoader& loader = terminal_->loader();
    const auto& hangUp = loader.faults().hangUpInBlock;
    return hangUp && terminal_->inLoader() && loader.phase() == FirmwareLoader::Phase::ReceivingBlocks &&
           loader.blocksAccepted() + 1 == hangUp->block && loader.partialBlockBytes() >= hangUp->bytes;
}

// roomAvailable and writeDue push out answers due now, even one stuck waiting for room.
// discardUnreadAnswers then drops them from the slave side, so they are lost as on a real line.
// Answers due later stay queued.
void Simulator::portClosed(TimePoint now) {
    note("port closed on the PC");
    // Answers due now have nobody to go to, even one that was waiting for
    // room on the line.
    writer_->roomAvailable();
    writer_->writeDue(now);
    pty_->discardUnreadAnswers();
}

// Queued answers are dropped and the link removed before the master is closed.
void Simulator::hangUp() {
    note("line hung up");
    writer_->discardAll("line hung up");
    unmapComPort();
    pty_->hangUp();
}

// Saves the terminal's current record rather than the argument. A failed save is reported on
// stderr and in the transcript, and serving goes on.
void Simulator::recordChanged(const ConfigRecord&) {
    if (!store_) {
        note("record changed");
        return;
    }
    std::string error;
    if (store_->save(terminal_->state().record, &error)) {
        note("record stored in " + store_->file().string());
    } else {
        note(error);
        std::fprintf(stderr, "termsim: %s\n", error.c_str());
    }
}

// Every transfer truncates the flash file, so it holds the blocks of the latest transfer only. If
// the open fails, blockAccepted writes nothing.
void Simulator::transferStarted() {
    note("firmware transfer started");
    if (!options_.flashFile)
        return;
    if (flashFd_ >= 0)
        ::close(flashFd_);
    flashFd_ = ::open(options_.flashFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (flashFd_ < 0)
        note("cannot write the flash file " + options_.flashFile->string() + ": " + std::strerror(errno));
}

// Blocks are appended in the order accepted; a short or failed write is only noted.
void Simulator::blockAccepted(std::span<const uint8_t> block, int number) {
    note("block " + std::to_string(number) + " accepted");
    if (flashFd_ >= 0 && ::write(flashFd_, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
        note("cannot write block " + std::to_string(number) + " to the flash file");
}

void Simulator::note(std::string_view text) { transcript_.note(text); }

} // namespace termsim
