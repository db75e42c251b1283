#pragma once
// The synchronous connection: the plain handle that every command-and-reply
// transaction opens on the terminal's port, sets to the terminal's line
// (`SetupCom`), uses for one exchange and closes again.
//
// It sets no time-outs of the port; instead every read takes the deadline of
// the budget it belongs to, so a silent terminal never holds a read for
// longer than its caller allows. Closing is the destructor, so the port is
// released on every path out of a transaction.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "lumitra/platform/serial.h"

namespace lumitra::devicelink {

// The terminal's line rate.
inline constexpr uint32_t kTerminalBaudRate = 128000;
// A command is a few dozen bytes; at the line rate it leaves in milliseconds.
// The bound only guards against a peer that stops taking bytes.
inline constexpr platform::Milliseconds kCommandWriteLimit{2000};

class SyncConnection {
public:
    // Opens the port name as given ("COM2"), exclusively.
    static std::optional<SyncConnection> open(std::string_view portName, platform::SerialError* error = nullptr);

    SyncConnection(SyncConnection&&) noexcept = default;
    SyncConnection& operator=(SyncConnection&&) noexcept = default;
    ~SyncConnection() = default;

    bool isOpen() const { return port_ != nullptr; }
    // Releases the port; later reads and writes fail.
    void close() { port_.reset(); }

    // Writes all bytes; false when the port is closed, the write fails or not
    // all bytes left before the limit.
    bool writeAll(std::string_view bytes, platform::Milliseconds limit = kCommandWriteLimit);

    // Reads up to buffer.size() bytes, returning when all came or at the
    // deadline. The count read (0 at the deadline), or why the read failed
    // (a closed connection fails with EBADF).
    platform::TransferResult read(std::span<uint8_t> buffer, platform::Deadline deadline);

    platform::SerialPort* port() const { return port_.get(); }

    // The terminal's port index (0 ... 3 from "AttachedTo") for a connection
    // that `beginTransaction` opened; -1 for one opened by name.
    int portIndex() const { return portIndex_; }

private:
    friend std::optional<SyncConnection> beginTransaction();
    explicit SyncConnection(std::unique_ptr<platform::SerialPort> port) : port_(std::move(port)) {}
    std::unique_ptr<platform::SerialPort> port_;
    int portIndex_ = -1;
};

// Sets the line to `baudRate`, 8 data bits, no parity, one stop bit, leaving
// the rest of the line control as the port reports it.
bool SetupCom(SyncConnection& connection, uint32_t baudRate = kTerminalBaudRate);

// The first two steps of every transaction: `CheckCom`, then opening the
// "PORTNAME" it found. Nothing when either fails (both traced). The
// connection carries the port index `CheckCom` found.
std::optional<SyncConnection> beginTransaction();

} // namespace lumitra::devicelink
