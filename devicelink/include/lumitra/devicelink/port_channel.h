#pragma once
// The overlapped channel (`PortChannel`): the terminal's port held open with
// full line settings, XON/XOFF flow control and DTR raised, while a reader
// thread waits for received characters and hands them to the channel's data
// sink. The configuration program uses it for its start-up probe, which only
// needs to know whether any byte comes back (`dataReceived`, `awaitData`).
//
// Principles of operation:
// - A channel belongs to the window that created it and is attached to that
//   window, so the write path can find it from the window alone.
// - Two threads touch an open channel: the opener (opens, writes, closes;
//   these belong to it alone) and the reader. They share only the connected flag, the reader-running flag,
//   the data-received signal and the port. Closing clears the connected flag and then changes the event
//   mask, which releases the reader's wait; the opener touches the port again
//   only once the reader has gone.
// - Line errors and failed reads or writes become "<CE-%u>" texts for the
//   data sink and never stop the channel. Notes about the transfer go to the
//   debugger output.
// - Nothing waits without a deadline: the reader's wait is released by a
//   close and also wakes on its own now and then; its reads are bounded by
//   the channel's time-outs.
//
// The reader needs no event object of its own here: its wait is the port's
// event wait, which the platform releases from another thread. So the
// channel has no event to fail to create, and creating a channel fails only
// for a window that already has one.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "lumitra/platform/serial.h"

namespace lumitra::devicelink {

// The window that owns a channel, as an opaque key (the program passes its
// window object).
using OwnerWindow = const void*;

// Receives the bytes the reader read and the "<CE-%u>" texts of errors. It
// runs on the reader thread and must return promptly.
using DataSink = std::function<void(std::string_view bytes)>;

// The program's mouse cursor, shown as busy while a port is being opened.
class CursorControl {
public:
    virtual ~CursorControl() = default;
    virtual void showWaitCursor() = 0;
    virtual void showArrowCursor() = 0;
};

// Flow-control selection bits.
inline constexpr uint8_t kFlowDtrDsr = 1;
inline constexpr uint8_t kFlowRtsCts = 2;
inline constexpr uint8_t kFlowXonXoff = 4;

struct ChannelSettings {
    int portNumber = 1;
    uint32_t baudRate = 128000;
    uint8_t byteSize = 8;
    uint8_t flowControl = kFlowXonXoff;
    platform::Parity parity = platform::Parity::None;
    platform::StopBits stopBits = platform::StopBits::One;
    bool displayErrors = true;  // report line errors to the data sink
};

inline constexpr uint32_t kChannelQueueSize = 4096;
inline constexpr std::size_t kReaderBlockSize = 80;
inline constexpr uint16_t kXonLimit = 100;
inline constexpr uint16_t kXoffLimit = 100;
// Reads return at once with what is there, and within a second at most;
// writes may take a millisecond a byte.
inline constexpr platform::CommTimeouts kChannelTimeouts{
    .readInterval = platform::kTimeoutMaximum,
    .readTotalMultiplier = 0,
    .readTotalConstant = 1000,
    .writeTotalMultiplier = 1,
    .writeTotalConstant = 0,
};
// How often a close looks whether the reader has gone, and how long it waits
// for it at most.
inline constexpr platform::Milliseconds kReaderPollInterval{100};
inline constexpr platform::Milliseconds kReaderStopLimit{5000};

class PortChannel {
public:
    // `Create`: a closed channel with the default settings, attached to
    // `owner`. Nothing when the window already has a channel.
    static std::unique_ptr<PortChannel> Create(OwnerWindow owner, DataSink sink = {});

    // `Destroy`: closes the channel when it is still connected and detaches
    // it from its window.
    ~PortChannel();
    PortChannel(const PortChannel&) = delete;
    PortChannel& operator=(const PortChannel&) = delete;

    // Opens "\\.\" + instance 0's "PORTNAME" with the channel's line, starts
    // the reader and raises DTR. False, with nothing left open, when the
    // terminal's port is not known or cannot be had; false also when the
    // channel is already open.
    bool Open(CursorControl* cursor = nullptr);

    // The read path: reads what is waiting, at most buffer.size() bytes.
    std::size_t ReadComm(std::span<uint8_t> buffer);

    // The write path. True also when fewer bytes left than asked for (the
    // debugger output then says so); false when the write failed or the
    // channel is not open.
    bool WriteComm(std::span<const uint8_t> bytes);

    // Stops the reader, lowers DTR, purges and closes the port. Always true.
    bool Close();

    bool connected() const;
    bool readerRunning() const;
    // `DataReceived`: whether the read path found any byte waiting since the
    // channel last opened. It stays as it was after a close.
    bool dataReceived() const;
    // Waits until the read path finds a byte or the deadline passes; true
    // when a byte came. False at once for a channel that never opened.
    bool awaitData(platform::Deadline deadline) const;
    OwnerWindow owner() const { return owner_; }
    const ChannelSettings& settings() const { return settings_; }
    // The open port (tests read its settings back), or nullptr.
    platform::SerialPort* port() const;

    struct Core;
    class DataSignal;

private:
    PortChannel(OwnerWindow owner, DataSink sink);
    bool configurePort(platform::SerialPort& port) const;
    bool startReader();
    void stopReader();

    OwnerWindow owner_;
    DataSink sink_;
    ChannelSettings settings_;
    std::shared_ptr<Core> core_;
    std::shared_ptr<DataSignal> data_;
    std::thread reader_;
};

// `WriteComm` by window: writes through the channel attached to `owner`;
// false for a window without a channel.
bool WriteComm(OwnerWindow owner, std::span<const uint8_t> bytes);
bool WriteComm(OwnerWindow owner, std::string_view bytes);

// The line settings of the channel over what the port reports.
platform::LineSettings channelLineSettings(platform::LineSettings reported, const ChannelSettings& settings);

} // namespace lumitra::devicelink
