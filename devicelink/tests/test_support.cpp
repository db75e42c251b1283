/*
 * Sets up the world each device link test runs in. It provides a temporary environment root whose
 * registry the process switches to, and registry values that make a terminal look installed on a
 * port. It maps COM names to devices, starts the terminal simulator on COM2, and provides a
 * pseudo-terminal whose far end the test plays. Finally, it can run a child process that holds a
 * port. The registry helpers and mapPort act on whatever environment is current, so a
 * TestEnvironment is expected to exist before they are called. PtyPeer shares its list of received
 * commands between its answering thread and the test, guarded by a mutex.
 */
#include "test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "lumitra/devicelink/port_channel.h"
#include "lumitra/devicelink/port_lookup.h"
#include "lumitra/devicelink/trace.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"
#include "lumitra/platform/serial.h"

namespace lumitra::devicelink::test {

namespace fs = std::filesystem;
using platform::Hive;
using platform::RegistryKey;
using platform::RegistryValue;

namespace {

// A model missing from the table throws rather than producing a key path with no hardware key in
// it.
std::string hardwareKeyOf(TerminalModel model) {
    const TerminalModelInfo* info = findModelInfo(model);
    if (!info)
        throw std::invalid_argument("model without hardware key");
    return std::string(info->hardwareKey);
}

} // namespace

// temporaryRoot_ is declared before root_, so it is already built when root_ is initialised from
// its path. An empty path means the temporary directory could not be made.
TestEnvironment::TestEnvironment() : root_(temporaryRoot_.path()) {
    if (root_.empty())
        throw std::runtime_error("cannot make a temporary environment");
    // The channel's notes go to the debugger output; tests read them there.
    ::setenv("LUMITRA_DEBUG", "1", 1);
    platform::Environment environment(root_);
    environment.ensureCreated();
    // From here on, the process's registry reads and writes go to this root, including those of
    // earlier-started code in the same process.
    platform::useRegistryOf(environment);
    // The ports of the process's environment may be another test's.
    for (int number = 1; number <= 4; ++number)
        mapPort("COM" + std::to_string(number), {});
    // This closes any trace file that an earlier test in the same process left open.
    closeTraceFile();
}

TestEnvironment::~TestEnvironment() { closeTraceFile(); }

// Calling this again mid-test recreates the file empty, so a later traceText shows only what came
// after the call.
fs::path TestEnvironment::openTraceFile() {
    fs::path path = root_ / "drive_c" / "ttt.txt";
    if (!createTraceFileAt(path))
        throw std::runtime_error("cannot create the trace file");
    return path;
}

// The file is read as raw bytes, so line ends come back exactly as written.
std::string TestEnvironment::traceText() const {
    std::ifstream file(root_ / "drive_c" / "ttt.txt", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void setConnectedTa(std::string_view code) {
    auto key = RegistryKey::create(Hive::CurrentUser, kSettingsKey);
    if (!key || !key->set(kConnectedTaValue, RegistryValue::string(code)))
        throw std::runtime_error("cannot write Connected TA");
}

// The key lives under LocalMachine at the model's hardware key plus the instance digit. It is
// created if absent, and any write failure throws.
void setInstanceValue(TerminalModel model, int instance, std::string_view name, std::string_view value) {
    auto key = RegistryKey::create(Hive::LocalMachine, instanceKey(hardwareKeyOf(model), instance));
    if (!key || !key->set(name, RegistryValue::string(value)))
        throw std::runtime_error("cannot write an instance value");
}

// Only models with a table entry may be given, because the code is read from findModelInfo without
// a check.
void installTerminal(TerminalModel model, std::string_view port) {
    setConnectedTa(findModelInfo(model)->code);
    setInstanceValue(model, 0, kPortNameValue, port);
    setInstanceValue(model, 0, kAttachedToValue, port);
    setInstanceValue(model, 1, kPortNameValue, port);
}

// A missing key and a missing value both give no value.
std::optional<std::string> instanceValue(TerminalModel model, int instance, std::string_view name) {
    auto key = RegistryKey::open(Hive::LocalMachine, instanceKey(hardwareKeyOf(model), instance));
    if (!key)
        return std::nullopt;
    auto value = key->query(name);
    if (!value)
        return std::nullopt;
    return value->text();
}

void mapPort(std::string_view comName, const fs::path& device) {
    // A non-empty path maps the name to that device. An empty one removes every dosDevices entry
    // whose name equals comName ignoring case.
    if (!device.empty()) {
        if (!platform::SerialPort::mapPort(comName, device))
            throw std::runtime_error("cannot map a port");
        return;
    }
    fs::path directory = platform::Environment::current().dosDevices();
    std::error_code ec;
    // Any iteration error ends the loop quietly, so a missing directory simply means there is
    // nothing to remove.
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec))
        if (platform::equalsIgnoreCase(it->path().filename().string(), comName))
            fs::remove(it->path(), ec);
}

std::unique_ptr<termsim::Simulator> startSimulator(std::vector<std::string> arguments, std::string* error) {
    termsim::Launch launch;
    launch.arguments = std::move(arguments);
    // The transcript file is named by this process's id, so parallel test processes do not
    // overwrite each other's transcript.
    if (const char* directory = std::getenv("DEVICELINK_TERMSIM_TRANSCRIPT")) {
        launch.arguments.push_back("--transcript");
        launch.arguments.push_back(std::string(directory) + "/" + std::to_string(::getpid()) + ".txt");
    }
    launch.environment = {{"LUMITRA_ROOT", platform::Environment::current().root().string()}};
    auto simulator = termsim::Simulator::start(launch, error);
    // COM2 is remapped only when the simulator started. On failure the caller gets null and the
    // error text.
    if (simulator)
        mapPort("COM2", simulator->device());
    return simulator;
}

PtyPeer::PtyPeer() {
    char name[256] = {};
    // The master end stays here as the terminal's side, and name becomes the device path that the
    // COM mapping points at. Both descriptors are marked close-on-exec so that child processes do
    // not inherit them.
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // Raw mode turns off echo, line editing and CR/LF translation, so every byte passes through
    // unchanged in both directions.
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
    device_ = name;
}

// The answering thread reads master_, so it is stopped and joined before hangUp closes the
// descriptor.
PtyPeer::~PtyPeer() {
    stopAnswering();
    hangUp();
}

void PtyPeer::hangUp() {
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    // Resetting both to -1 lets a test hang up early without the destructor closing the
    // descriptors a second time.
    master_ = slave_ = -1;
}

// Partial writes are resumed where they stopped. A zero or negative result throws.
void PtyPeer::send(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(master_, bytes.data(), bytes.size());
        if (written <= 0)
            throw std::runtime_error("write to the pty failed");
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

std::string PtyPeer::receiveUntil(const std::function<bool(const std::string&)>& done,
                                  std::chrono::milliseconds limit) {
    std::string received;
    auto end = std::chrono::steady_clock::now() + limit;
    // done is checked before any read, so a predicate already true for an empty string returns at
    // once. A poll timeout loops back to recheck the deadline, while end of file or a read error
    // returns what came so far.
    while (!done(received)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd fd{master_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[512];
        ssize_t count = ::read(master_, buffer, sizeof buffer);
        if (count <= 0)
            break;
        received.append(buffer, static_cast<size_t>(count));
    }
    return received;
}

std::string PtyPeer::receiveCommand(std::chrono::milliseconds limit) {
    // The result may include bytes after the first CR if they arrived in the same read.
    return receiveUntil([](const std::string& text) { return text.find('\r') != std::string::npos; }, limit);
}

void PtyPeer::answerWith(Responder responder) {
    // A running responder is joined first, so at most one thread reads the master end.
    stopAnswering();
    answering_ = true;
    responder_ = std::thread([this, responder = std::move(responder)] { answerLoop(responder); });
}

void PtyPeer::stopAnswering() {
    answering_ = false;
    if (responder_.joinable())
        responder_.join();
}

std::vector<std::string> PtyPeer::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

void PtyPeer::answerLoop(Responder responder) {
    std::string pending;
    // pending keeps a partial command across reads. With the 20 ms poll, the stop flag is seen
    // within about that time.
    while (answering_) {
        // Short polls: the loop looks at its stop flag between them.
        pollfd fd{master_, POLLIN, 0};
        if (::poll(&fd, 1, 20) <= 0 || !(fd.revents & POLLIN))
            continue;
        char buffer[512];
        ssize_t count = ::read(master_, buffer, sizeof buffer);
        if (count <= 0)
            continue;
        pending.append(buffer, static_cast<size_t>(count));
        for (size_t end; (end = pending.find('\r')) != std::string::npos;) {
            std::string command = pending.substr(0, end + 1);
            pending.erase(0, end + 1);
            {
                std::lock_guard lock(mutex_);
                // The command is recorded before the responder runs, so commands() lists it even
                // when the reply is empty and nothing is sent.
                commands_.push_back(command);
            }
            std::string reply = responder(command);
            if (!reply.empty())
                send(reply);
        }
    }
}

PortHolder::PortHolder(std::string_view comName)
    // The child looks for the port where this process maps ports.
    : child_(DEVICELINK_PORT_HOLDER, {std::string(comName)},
             {"LUMITRA_ROOT=" + platform::Environment::current().root().string()}, testsupport::Streams::Pipes) {
    // holds_ is true only if the child's first line reads "held". Any other line, including none,
    // leaves it false.
    holds_ = child_.readLine() == "held";
}

PortHolder::~PortHolder() {
    // Closing its input ends it; the child's own end kills one that hangs.
    child_.closeInput();
    // This blocks until the child has exited, so the port is free again when the destructor
    // returns.
    child_.waitForExit();
}

} // namespace lumitra::devicelink::test
