/*
 * Wraps a serial port in a synchronous connection for one command exchange. beginTransaction has
 * CheckCom locate and test the terminal's port, then opens that port and records its index.
 * SetupCom then sets 8 data bits, no parity and one stop bit at the given rate. Reads and writes
 * fail at once when there is no port.
 */
#include "lumitra/devicelink/sync_connection.h"

#include <cerrno>

#include "lumitra/devicelink/port_lookup.h"
#include "lumitra/devicelink/trace.h"

namespace lumitra::devicelink {

using platform::SerialError;
using platform::SerialPort;

std::optional<SyncConnection> SyncConnection::open(std::string_view portName, SerialError* error) {
    auto port = SerialPort::open(portName, error);
    if (!port)
        return std::nullopt;
    return SyncConnection(std::move(port));
}

bool SyncConnection::writeAll(std::string_view bytes, platform::Milliseconds limit) {
    if (!port_)
        return false;
    auto written = port_->write(bytes, platform::SteadyClock::now() + limit);
    // A partial write counts as a failure: 4 of 6 bytes written gives false.
    return written && *written == bytes.size();
}

platform::TransferResult SyncConnection::read(std::span<uint8_t> buffer, platform::Deadline deadline) {
    if (!port_)
        return platform::Failure{platform::SerialFailure{platform::SerialError::IoError, EBADF}};
    return port_->read(buffer, deadline);
}

bool SetupCom(SyncConnection& connection, uint32_t baudRate) {
    SerialPort* port = connection.port();
    SerialError error = SerialError::None;
    // Settings read from the port other than the four below, such as flow control, are kept as
    // they were.
    auto settings = port ? port->lineSettings(&error) : std::nullopt;
    if (!settings) {
        trace("cannot getcommstate \n");
        trace("GetLastError%d\n", static_cast<int>(error));
        return false;
    }
    settings->baudRate = baudRate;
    settings->byteSize = 8;
    settings->parity = platform::Parity::None;
    settings->stopBits = platform::StopBits::One;
    if (!port->setLineSettings(*settings)) {
        trace("cannot setcommstate\n");
        return false;
    }
    trace("setupcom success\n");
    return true;
}

std::optional<SyncConnection> beginTransaction() {
    auto terminalPort = CheckCom();
    if (!terminalPort) {
        trace("CheckCom fail\n");
        return std::nullopt;
    }
    trace("CheckCom OK\n");
    auto connection = SyncConnection::open(terminalPort->portName);
    if (!connection) {
        trace("ret999\n");
        return std::nullopt;
    }
    connection->portIndex_ = terminalPort->portIndex;
    return connection;
}

} // namespace lumitra::devicelink
