#pragma once
// What the stand-in records in the environment's run directory:
// vmodemd.log, one line for every control the modem devices received
// ("0x0022000B drop-done SQBXMODM"), appended while the server runs and kept
// afterwards; and vmodemd.state, the registered clients, rewritten whole on
// every change and removed when the server ends.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumitra::platform {
class Environment;
}

namespace vmodemd {

std::filesystem::path logFile(const lumitra::platform::Environment& environment);
std::filesystem::path stateFile(const lumitra::platform::Environment& environment);

// The log line of a control: code, readable name, device.
std::string logLine(uint32_t code, std::string_view device);

// An append-only log. Each line is written with one write() on a file
// opened for appending, so lines of a crashed writer are whole or absent.
class ControlLog {
public:
    explicit ControlLog(const std::filesystem::path& path);
    ~ControlLog();
    ControlLog(const ControlLog&) = delete;
    ControlLog& operator=(const ControlLog&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    bool append(std::string_view line);

private:
    int fd_;
};

// The log's lines; nothing when there is no log yet.
std::vector<std::string> readLines(const std::filesystem::path& path);

// Replaces the file with the contents in one step (write aside, rename).
bool replaceFile(const std::filesystem::path& path, std::string_view contents);

} // namespace vmodemd
