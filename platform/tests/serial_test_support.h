#pragma once
// Real pseudo-terminals and child processes for the serial port tests. The
// test holds the master side (the terminal's end of the line); the port under
// test opens the slave.

#include "lumitra/platform/serial.h"
#include "lumitra/testsupport/child_process.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace lumitra::platform::testing {

using namespace std::chrono_literals;

// A bound for what should happen at once; generous, for a loaded machine.
inline constexpr std::chrono::milliseconds kPatience = 5s;

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool valid() const { return master_ >= 0; }
    const std::filesystem::path& slavePath() const { return slavePath_; }
    int master() const { return master_; }

    // Writes all bytes into the line towards the port.
    bool send(std::string_view bytes);
    // What the port sent: stops at `count` bytes or after `patience`.
    std::string receive(size_t count, std::chrono::milliseconds patience = kPatience);
    void closeMaster();

private:
    int master_ = -1;
    std::filesystem::path slavePath_;
};

// Every test process works in an environment of its own (testsupport's
// TemporaryRoot), made before anything asks for Environment::current().
using testsupport::waitUntil;

// Random bytes, the same for a given seed.
std::string randomBytes(size_t count, unsigned seed);

// The UUCP lock file of a device, as other serial tools name it.
std::filesystem::path lockFileOf(const std::filesystem::path& device);

// Tries to open the device in another process (platform_serial_holder);
// returns what the open gave.
SerialError openInChildProcess(const std::filesystem::path& device);

// Another process (platform_serial_holder) that opens the device and holds it
// until killed or this object goes: as our programs do, or with a plain open()
// as another serial tool might.
class PortHolderProcess {
public:
    enum class OpenWith { SerialPort, PlainOpen };
    explicit PortHolderProcess(const std::filesystem::path& device, OpenWith how = OpenWith::SerialPort);

    // What the child's open gave.
    SerialError openResult() const { return openResult_; }
    pid_t pid() const { return child_.pid(); }
    // Kills the child at once (SIGKILL: no chance to clean up) and reaps it.
    void kill();

private:
    testsupport::ChildProcess child_;
    SerialError openResult_ = SerialError::IoError;
};

// A pid that belonged to a process that has ended.
pid_t pidOfEndedProcess();

// Waits until the thread sleeps in ppoll(), i.e. is blocked in a wait.
bool awaitBlockedInPoll(pid_t threadId);

} // namespace lumitra::platform::testing
