#pragma once
// The PC's end of the line, in plain code: opens the simulator's device raw
// and reads with deadlines, as a program on the PC would.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <termios.h>

namespace termsim::test {

using namespace std::chrono_literals;

class PcLine {
public:
    static std::unique_ptr<PcLine> open(const std::filesystem::path& device, speed_t speed = B115200);
    ~PcLine();
    PcLine(const PcLine&) = delete;
    PcLine& operator=(const PcLine&) = delete;

    bool write(std::string_view bytes);
    // One write call a byte, as a slow sender would.
    bool writeByteByByte(std::string_view bytes);

    // Up to count bytes: returns early only at the deadline.
    std::string read(size_t count, std::chrono::milliseconds timeout = 5000ms);
    // Until what arrived ends with terminator, or the deadline.
    std::string readUntil(std::string_view terminator, std::chrono::milliseconds timeout = 5000ms);
    // Whether the line was hung up before the deadline.
    bool awaitHangUp(std::chrono::milliseconds timeout = 5000ms);

private:
    explicit PcLine(int fd) : fd_(fd) {}
    int fd_;
};

// A fresh directory, removed with everything in it at the end of the test.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Bytes written as "\xNN" where not printable, for readable failures.
std::string visible(std::string_view bytes);

} // namespace termsim::test
