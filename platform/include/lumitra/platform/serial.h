#pragma once
// Serial ports. COM1 to COM4 (names up to COM9 are accepted) are links in
// the environment's dosdevices/ (com1 ... com4) to Linux serial devices:
// /dev/ttyS0, /dev/ttyUSB0 or the pseudo-terminal of the terminal simulator.
//
// Opening is exclusive across processes: an open takes an flock on the device
// and the usual /run/lock/LCK..NAME file, so while one program holds a port
// every other open of it fails (also for root, who ignores TIOCEXCL). A lock
// file left by a process that is gone, or whose pid now names a process
// without the device open, is taken over.
//
// Line settings stay with the device between opens, as they do on a real
// port; an open only switches off what a terminal does to the bytes (echo,
// line editing, CR/LF translation, XON/XOFF).
//
// Every blocking operation is bounded: reads take a deadline, and the wait for
// received characters is released by changing the event mask from another
// thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lumitra/platform/result.h"
#include "lumitra/platform/time.h"

namespace lumitra::platform {

enum class SerialError {
    None,
    NoSuchPort,      // name not COM1..COM9 / \\.\COMn, no link in dosdevices, no device
    PortBusy,        // another open holds the port
    OpenFailed,      // the device could not be opened, or is not a serial device
    NotSupported,    // the device does not offer the operation (DTR on a pty)
    IoError,
    InvalidSetting,
};
const char* toString(SerialError error);

// Why a read or a write failed: in the port's terms, and the system's error
// number behind it (what a trace or the "<CE-n>" note shows).
struct SerialFailure {
    SerialError error = SerialError::IoError;
    int systemError = 0;
};

// A read's or a write's count of bytes moved, or why it failed.
using TransferResult = Result<size_t, SerialFailure>;

enum class Parity : uint8_t { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };
enum class StopBits : uint8_t { One = 0, OneAndHalf = 1, Two = 2 };
enum class DtrControl : uint8_t { Disable = 0, Enable = 1, Handshake = 2 };
enum class RtsControl : uint8_t { Disable = 0, Enable = 1, Handshake = 2, Toggle = 3 };

// The line control block (what GetCommState reads and SetCommState writes).
// Speed, format, RTS/CTS and XON/XOFF are the device's own state; the other
// fields (binary, parityCheck, outxDsrFlow, dtr/rts control, limits) have no
// counterpart in the driver and are kept by the SerialPort object. A
// pseudo-terminal carries whole bytes and keeps no character format: byte size
// and parity set on it are kept by the object too (a new open reads 8N).
struct LineSettings {
    uint32_t baudRate = 9600;
    uint8_t byteSize = 8;
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    bool binary = true;
    bool parityCheck = false;
    bool outxCtsFlow = false;
    bool outxDsrFlow = false;
    DtrControl dtrControl = DtrControl::Enable;
    RtsControl rtsControl = RtsControl::Enable;
    bool outX = false;  // XON/XOFF on output
    bool inX = false;   // XON/XOFF on input
    char xonChar = 0x11;
    char xoffChar = 0x13;
    uint16_t xonLimit = 0;
    uint16_t xoffLimit = 0;
};

// Read and write time-outs in milliseconds, with the meaning they have for
// the programs:
// - readInterval 0xFFFFFFFF with both read totals 0 returns at once with what
//   is there;
// - readInterval and readTotalMultiplier 0xFFFFFFFF with 0 < readTotalConstant
//   < 0xFFFFFFFF returns what is there, or waits up to the constant for the
//   first byte and returns as soon as it comes;
// - otherwise a read ends when the count is read, when readTotalMultiplier x
//   count + readTotalConstant has passed (if either is set), or when more than
//   readInterval passed between two bytes (0 and 0xFFFFFFFF: no such limit).
//   All zero waits until the count is read (bounded only by the deadline the
//   caller passes);
// - a write ends when all is written or writeTotalMultiplier x count +
//   writeTotalConstant has passed (if either is set).
// The special value 0xFFFFFFFF of readInterval and readTotalMultiplier.
inline constexpr uint32_t kTimeoutMaximum = 0xFFFFFFFF;

struct CommTimeouts {
    uint32_t readInterval = 0;
    uint32_t readTotalMultiplier = 0;
    uint32_t readTotalConstant = 0;
    uint32_t writeTotalMultiplier = 0;
    uint32_t writeTotalConstant = 0;
};

// Event mask bits. Received characters are the only event there is.
inline constexpr uint32_t kEventRxChar = 0x0001;

// Purge flags.
inline constexpr uint32_t kPurgeTxAbort = 0x0001;
inline constexpr uint32_t kPurgeRxAbort = 0x0002;
inline constexpr uint32_t kPurgeTxClear = 0x0004;
inline constexpr uint32_t kPurgeRxClear = 0x0008;

// Line-error bits of ClearCommError.
inline constexpr uint32_t kErrorRxOver = 0x0001;
inline constexpr uint32_t kErrorOverrun = 0x0002;
inline constexpr uint32_t kErrorParity = 0x0004;
inline constexpr uint32_t kErrorFrame = 0x0008;
inline constexpr uint32_t kErrorBreak = 0x0010;

struct CommStatus {
    uint32_t errors = 0;       // line-error bits since the last call
    uint32_t inQueue = 0;      // bytes waiting to be read
    uint32_t outQueue = 0;     // bytes not yet sent
};

class SerialPort {
public:
    // Opens "COM2", "com2" or "\\.\COM2" of the current environment
    // exclusively. The port is raw (no echo, no line editing) and keeps its
    // line settings until changed.
    static std::unique_ptr<SerialPort> open(std::string_view name, SerialError* error = nullptr);
    // Opens a device path directly (tests, the simulator's peer).
    static std::unique_ptr<SerialPort> openDevice(const std::filesystem::path& device,
                                                  SerialError* error = nullptr);
    // The Linux device behind a port name, or nothing.
    static std::optional<std::filesystem::path> devicePath(std::string_view name);
    // Maps COMn of the current environment to a device (replaces the link).
    static bool mapPort(std::string_view comName, const std::filesystem::path& device);

    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    std::optional<LineSettings> lineSettings(SerialError* error = nullptr) const;
    // Applies and reads back: a setting the device does not take is refused
    // (InvalidSetting) and the previous one stays. DTR/RTS follow dtrControl
    // and rtsControl where the device has modem lines.
    bool setLineSettings(const LineSettings& settings, SerialError* error = nullptr);
    // SetupComm. The driver's queues are fixed and larger than the programs
    // ask for, so any sizes are accepted.
    bool setQueueSizes(uint32_t input, uint32_t output);
    bool setTimeouts(const CommTimeouts& timeouts);
    CommTimeouts timeouts() const;

    // SetCommMask. Changing the mask releases a thread blocked in
    // waitForEvent, which then returns 0. A mask with bits other than
    // kEventRxChar is refused.
    bool setEventMask(uint32_t mask);
    // WaitCommEvent: blocks until a masked event happens (returns its bits;
    // kEventRxChar while bytes are waiting), the mask is changed (returns 0)
    // or the deadline passes (returns 0). With an empty mask it returns 0 at
    // once.
    uint32_t waitForEvent(Deadline deadline = Deadline::max());

    // ClearCommError. Line errors are counted by devices that keep counters
    // (a pseudo-terminal has none and never reports any).
    CommStatus clearError();
    // DTR (EscapeCommFunction SETDTR/CLRDTR); NotSupported on devices without
    // modem lines (a pseudo-terminal).
    bool setDtr(bool raised, SerialError* error = nullptr);
    // PurgeComm: the clear flags drop queued bytes; the abort flags end reads
    // (kPurgeRxAbort) or writes (kPurgeTxAbort) blocked in other threads,
    // which return what they had moved so far.
    bool purge(uint32_t flags);

    // Reads up to buffer.size() bytes following the time-outs, never past the
    // deadline. Returns the count read (0 on time-out), or the failure when
    // the read failed before any byte came. A line that hung up (the peer of
    // a pseudo-terminal closed) reads like a silent one.
    TransferResult read(std::span<uint8_t> buffer, Deadline deadline = Deadline::max());
    // Writes all bytes (bounded by the write time-outs and the deadline);
    // returns the count written, or the failure (a hung-up line) when the
    // write failed before any byte left.
    TransferResult write(std::span<const uint8_t> bytes, Deadline deadline = Deadline::max());
    TransferResult write(std::string_view text, Deadline deadline = Deadline::max());

    int fd() const { return fd_; }
    const std::filesystem::path& device() const { return device_; }

private:
    struct Impl;
    SerialPort(int fd, std::filesystem::path device, std::unique_ptr<Impl> impl);
    int fd_;
    std::filesystem::path device_;  // the device itself, links resolved
    std::unique_ptr<Impl> impl_;
};

} // namespace lumitra::platform
