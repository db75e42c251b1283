/*
 * Runs a fake terminal on a POSIX pseudo-terminal. The constructor opens and unlocks the master,
 * opens the slave that the program under test uses, and starts a thread that splits master input
 * into carriage-return-ended lines, records each one and writes back the script's answer. lines()
 * copies the transcript under the mutex that thread also takes. installTerminal writes the
 * registry values that tie a model's hardware keys to a port.
 */
#include "scripted_terminal.h"

#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "lumitra/facts/registry.h"
#include "lumitra/platform/registry.h"
#include "lumitra/platform/serial.h"

namespace lumitra::sqbxdset::testing {

namespace fs = std::filesystem;

ScriptedTerminal::ScriptedTerminal(Script script) : script_(std::move(script)) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    slavePath_ = ::ptsname(master_);
    // Holding the slave open keeps the master readable between the program's
    // transactions; raw mode keeps the line discipline from echoing.
    slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
    thread_ = std::thread([this] { serve(); });
}

ScriptedTerminal::~ScriptedTerminal() {
    stop_ = true;
    // The descriptors are closed only after the join, so the thread never reads from a closed one.
    thread_.join();
    ::close(slave_);
    ::close(master_);
}

std::vector<std::string> ScriptedTerminal::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

void ScriptedTerminal::serve() {
    std::string line;
    while (!stop_) {
        pollfd fd{master_, POLLIN, 0};
        // The 20 ms timeout bounds how long a stop waits; a timeout, an error or an event other
        // than input goes straight back to the stop_ check.
        if (::poll(&fd, 1, 20) <= 0 || !(fd.revents & POLLIN)) continue;
        char buffer[512];
        const ssize_t count = ::read(master_, buffer, sizeof buffer);
        for (ssize_t i = 0; i < count; ++i) {
            const char c = buffer[i];
            // Line feeds are dropped and a carriage return ends the line, so "AT#V\r\n" yields
            // "AT#V"; a line split across reads keeps growing in `line`.
            if (c == '\n') continue;
            if (c != '\r') {
                line.push_back(c);
                continue;
            }
            {
                std::lock_guard lock(mutex_);
                lines_.push_back(line);
            }
            // The script runs outside the lock, so callers of lines() are not held up while it
            // answers.
            const std::string answer = script_(line);
            if (!answer.empty()) (void)!::write(master_, answer.data(), answer.size());
            line.clear();
        }
    }
}

void installTerminal(std::string_view modelCode, std::string_view hardwareKey, std::string_view port) {
    using platform::Hive;
    using platform::RegistryKey;
    using platform::RegistryValue;
    RegistryKey::create(Hive::CurrentUser, facts::kSettingsKey)
        ->set(facts::kConnectedTaValue, RegistryValue::string(modelCode));
    const std::string instance0 = std::string(hardwareKey) + "0";
    const std::string instance1 = std::string(hardwareKey) + "1";
    auto key0 = RegistryKey::create(Hive::LocalMachine, instance0);
    key0->set("PORTNAME", RegistryValue::string(port));
    key0->set("AttachedTo", RegistryValue::string(port));
    RegistryKey::create(Hive::LocalMachine, instance1)->set("PORTNAME", RegistryValue::string(port));
}

}  // namespace lumitra::sqbxdset::testing
