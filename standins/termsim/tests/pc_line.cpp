/*
 * Gives tests the PC's end of a serial line: the device is opened raw and non-blocking at a chosen
 * speed. Every write and read is a loop of system calls that waits in poll and stops at a
 * deadline. readUntil builds on read one byte at a time, and awaitHangUp drains and discards
 * incoming data until the far end goes away. TemporaryDirectory creates a unique directory with
 * mkdtemp and removes it with its contents on destruction. visible turns raw bytes into printable
 * text for failure messages.
 */
#include "pc_line.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace termsim::test {

namespace {

using Clock = std::chrono::steady_clock;

int millisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A deadline already past gives 0, so poll returns at once rather than getting a negative
    // timeout, which would make it wait forever.
    return left < 0 ? 0 : static_cast<int>(left);
}

} // namespace

std::unique_ptr<PcLine> PcLine::open(const std::filesystem::path& device, speed_t speed) {
    // Non-blocking reads and writes return EAGAIN instead of stalling, so all waiting happens in
    // poll under a deadline. O_NOCTTY keeps the device from becoming the process's controlling
    // terminal.
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    termios settings{};
    ::tcgetattr(fd, &settings);
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
    ::tcsetattr(fd, TCSANOW, &settings);
    return std::unique_ptr<PcLine>(new PcLine(fd));
}

PcLine::~PcLine() { ::close(fd_); }

bool PcLine::write(std::string_view bytes) {
    // One 5-second deadline covers all the partial writes of a call.
    auto deadline = Clock::now() + 5000ms;
    while (!bytes.empty()) {
        ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<size_t>(written));
            continue;
        }
        // EAGAIN, EINTR and a write of zero bytes all fall through to waiting for the line to take
        // more.
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd entry{fd_, POLLOUT, 0};
        // On timeout or poll error it returns false. Bytes already written stay sent.
        if (::poll(&entry, 1, millisecondsUntil(deadline)) <= 0)
            return false;
    }
    return true;
}

bool PcLine::writeByteByByte(std::string_view bytes) {
    // Each single byte gets its own write call and its own 5-second deadline.
    for (char byte : bytes)
        if (!write(std::string_view(&byte, 1)))
            return false;
    return true;
}

std::string PcLine::read(size_t count, std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    std::string received;
    while (received.size() < count) {
        char buffer[4096];
        // Never asks for more than is still wanted, so bytes beyond count stay queued for the next
        // call.
        ssize_t got = ::read(fd_, buffer, std::min(sizeof buffer, count - received.size()));
        if (got > 0) {
            received.append(buffer, static_cast<size_t>(got));
            continue;
        }
        if (got < 0 && errno != EAGAIN && errno != EINTR)
            break;
        pollfd entry{fd_, POLLIN, 0};
        // A hang-up also ends the read, and the caller gets whatever had arrived.
        if (::poll(&entry, 1, millisecondsUntil(deadline)) <= 0 || (entry.revents & POLLHUP))
            break;
    }
    return received;
}

std::string PcLine::readUntil(std::string_view terminator, std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    std::string received;
    // Reading a byte at a time consumes nothing past the terminator. An empty terminator ends the
    // loop at once with an empty result.
    while (!received.ends_with(terminator) && Clock::now() < deadline) {
        std::string byte = read(1, std::chrono::milliseconds(millisecondsUntil(deadline)));
        if (byte.empty())
            break;
        received += byte;
    }
    return received;
}

bool PcLine::awaitHangUp(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        pollfd entry{fd_, POLLIN, 0};
        int ready = ::poll(&entry, 1, millisecondsUntil(deadline));
        if (ready <= 0)
            return false;
        // A hang-up shows either as a poll flag or as end of file or EIO from read. Any other data
        // is read and dropped, and the wait goes on.
        if (entry.revents & (POLLHUP | POLLERR))
            return true;
        char buffer[256];
        ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno == EIO))
            return true;
    }
}

TemporaryDirectory::TemporaryDirectory() {
    const char* base = std::getenv("TMPDIR");
    // TMPDIR is used only when it is set and not empty.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/termsim-test-XXXXXX";
    // mkdtemp fills in the X's in place. On failure path_ stays empty, and the destructor then
    // removes nothing.
    if (::mkdtemp(pattern.data()))
        path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ignored);
}

std::string visible(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    // Bytes are taken as unsigned, so 0x80 and above index kHex correctly. For example, "\r\nOK"
    // becomes \r\nOK written out with backslashes, 0x10 becomes \x10 and 0xFF becomes \xFF.
    for (unsigned char byte : bytes) {
        if (byte == '\r') {
            text += "\\r";
        } else if (byte == '\n') {
            text += "\\n";
        } else if (byte >= 0x20 && byte < 0x7F) {
            text += static_cast<char>(byte);
        } else {
            text += "\\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 0xF];
        }
    }
    return text;
}

} // namespace termsim::test
