#include "lumitra/devicelink/port_channel.h"

#include <array>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "lumitra/devicelink/port_lookup.h"
#include "lumitra/platform/process.h"

namespace lumitra::devicelink {

using platform::SerialPort;
using platform::SteadyClock;

namespace {

constexpr uint32_t kPurgeAll =
    platform::kPurgeTxAbort | platform::kPurgeRxAbort | platform::kPurgeTxClear | platform::kPurgeRxClear;

// The reader's wait is released by a close; it also wakes on its own this
// often, so a release that came just before the wait began is not lost.
constexpr platform::Milliseconds kReaderWaitSlice{500};
// A wake-up with nothing to read (a line that hung up keeps signalling) is
// followed by this pause, so the reader does not spin.
constexpr platform::Milliseconds kEmptyWakePause{10};

std::string errorText(unsigned number) {
    char text[32];
    std::snprintf(text, sizeof text, "<CE-%u>", number);
    return text;
}

void noteWriteResult(std::size_t written, std::size_t asked) {
    char note[80];
    if (written == asked)
        std::snprintf(note, sizeof note, "\n%ld bytes written", static_cast<long>(written));
    else
        std::snprintf(note, sizeof note, "\nProbable Write Timeout: Total of %ld bytes sent", static_cast<long>(written));
    platform::debugOutput(note);
}

// Which window holds which channel, for the write path.
struct Attachments {
    std::mutex mutex;
    std::unordered_map<OwnerWindow, PortChannel*> channels;
};

Attachments& attachments() {
    static Attachments table;
    return table;
}

// Shows the wait cursor for as long as it lives.
class WaitCursor {
public:
    explicit WaitCursor(CursorControl* cursor) : cursor_(cursor) {
        if (cursor_)
            cursor_->showWaitCursor();
    }
    ~WaitCursor() {
        if (cursor_)
            cursor_->showArrowCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    CursorControl* cursor_;
};

} // namespace

// Set by the reader as soon as any byte is waiting; awaited by a probe on
// the opener's thread.
class PortChannel::DataSignal {
public:
    void clear() {
        std::lock_guard lock(mutex_);
        received_ = false;
    }
    void set() {
        {
            std::lock_guard lock(mutex_);
            received_ = true;
        }
        arrived_.notify_all();
    }
    bool isSet() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    bool awaitUntil(platform::Deadline deadline) const {
        std::unique_lock lock(mutex_);
        return arrived_.wait_until(lock, deadline, [this] { return received_; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    bool received_ = false;
};

// What the opener and the reader share while the channel is open. The reader
// holds it too, so it stays valid for a reader that outlives a close.
struct PortChannel::Core {
    Core(std::unique_ptr<SerialPort> openPort, DataSink dataSink, std::shared_ptr<DataSignal> dataSignal,
         bool reportErrors)
        : port(std::move(openPort)), sink(std::move(dataSink)), data(std::move(dataSignal)),
          displayErrors(reportErrors) {}

    std::unique_ptr<SerialPort> port;
    DataSink sink;
    std::shared_ptr<DataSignal> data;
    bool displayErrors;
    std::atomic<bool> connected{false};
    std::atomic<bool> readerRunning{false};
    std::mutex mutex;
    std::condition_variable readerGone;

    void handToSink(std::string_view bytes) const {
        if (sink)
            sink(bytes);
    }

    void reportLineErrors(uint32_t errors) const {
        if (errors != 0 && displayErrors)
            handToSink(errorText(errors));
    }

    std::size_t readComm(std::span<uint8_t> buffer) {
        platform::CommStatus status = port->clearError();
        std::size_t count = std::min<std::size_t>(status.inQueue, buffer.size());
        if (count == 0)
            return 0;
        data->set();
        // The bytes asked for are already waiting, so the read completes at
        // once: there is no pending read to wait for here.
        auto deadline = SteadyClock::now() + platform::Milliseconds(kChannelTimeouts.readTotalConstant);
        auto read = port->read(buffer.first(count), deadline);
        if (!read)
            handToSink(errorText(static_cast<unsigned>(read.error().systemError)));
        reportLineErrors(port->clearError().errors);
        return read.value_or(0);
    }

    bool writeComm(std::span<const uint8_t> bytes) {
        auto limit = platform::Milliseconds(kChannelTimeouts.writeTotalMultiplier * bytes.size() +
                                               kChannelTimeouts.writeTotalConstant);
        auto written = port->write(bytes, SteadyClock::now() + limit);
        if (!written) {
            reportLineErrors(port->clearError().errors);
            return false;
        }
        noteWriteResult(*written, bytes.size());
        return true;
    }

    // The reader thread: hands what arrives to the sink while connected.
    void runReader() {
        if (port->setEventMask(platform::kEventRxChar)) {
            std::array<uint8_t, kReaderBlockSize> block;
            while (connected) {
                uint32_t events = port->waitForEvent(SteadyClock::now() + kReaderWaitSlice);
                if ((events & platform::kEventRxChar) == 0)
                    continue;
                std::size_t count = readComm(block);
                if (count > 0)
                    handToSink({reinterpret_cast<const char*>(block.data()), count});
                else
                    pauseUnlessClosing(kEmptyWakePause);
            }
        }
        {
            std::lock_guard lock(mutex);
            readerRunning = false;
        }
        readerGone.notify_all();
    }

    void pauseUnlessClosing(platform::Milliseconds pause) {
        std::unique_lock lock(mutex);
        readerGone.wait_for(lock, pause, [this] { return !connected; });
    }

    // Waits until the reader has gone, looking again at least every poll
    // interval, for at most `limit`.
    bool waitForReader(platform::Milliseconds limit) {
        auto end = SteadyClock::now() + limit;
        std::unique_lock lock(mutex);
        while (readerRunning) {
            auto now = SteadyClock::now();
            if (now >= end)
                return false;
            readerGone.wait_for(lock, std::min<SteadyClock::duration>(kReaderPollInterval, end - now));
        }
        return true;
    }

    void stopReading() {
        {
            std::lock_guard lock(mutex);
            connected = false;
        }
        readerGone.notify_all();
        port->setEventMask(0);
    }
};

std::unique_ptr<PortChannel> PortChannel::Create(OwnerWindow owner, DataSink sink) {
    Attachments& table = attachments();
    std::lock_guard lock(table.mutex);
    if (table.channels.contains(owner))
        return nullptr;
    std::unique_ptr<PortChannel> channel(new PortChannel(owner, std::move(sink)));
    table.channels[owner] = channel.get();
    return channel;
}

PortChannel::PortChannel(OwnerWindow owner, DataSink sink)
    : owner_(owner), sink_(std::move(sink)), data_(std::make_shared<DataSignal>()) {}

PortChannel::~PortChannel() {
    // Detached first, so a write by window can no longer reach the channel
    // while it closes.
    {
        Attachments& table = attachments();
        std::lock_guard lock(table.mutex);
        auto found = table.channels.find(owner_);
        if (found != table.channels.end() && found->second == this)
            table.channels.erase(found);
    }
    Close();
}

bool PortChannel::Open(CursorControl* cursor) {
    if (core_)
        return false;
    WaitCursor waitCursor(cursor);

    auto terminalPort = LocateTerminalPort(0, Tracing::Off);
    if (!terminalPort)
        return false;
    auto port = SerialPort::open(terminalPort->deviceName());
    if (!port)
        return false;
    if (!configurePort(*port))
        return false;

    data_->clear();
    auto core = std::make_shared<Core>(std::move(port), sink_, data_, settings_.displayErrors);
    core_ = core;
    if (!startReader()) {
        core_.reset();
        return false;
    }
    // A pseudo-terminal has no DTR line; that is no reason to fail.
    core_->port->setDtr(true);
    return true;
}

bool PortChannel::configurePort(SerialPort& port) const {
    port.setEventMask(platform::kEventRxChar);
    port.setQueueSizes(kChannelQueueSize, kChannelQueueSize);
    port.purge(kPurgeAll);
    port.setTimeouts(kChannelTimeouts);
    auto reported = port.lineSettings();
    return reported && port.setLineSettings(channelLineSettings(*reported, settings_));
}

bool PortChannel::startReader() {
    core_->connected = true;
    core_->readerRunning = true;
    try {
        reader_ = std::thread([core = core_] { core->runReader(); });
    } catch (const std::system_error&) {
        core_->connected = false;
        core_->readerRunning = false;
        return false;
    }
    return true;
}

std::size_t PortChannel::ReadComm(std::span<uint8_t> buffer) {
    return core_ ? core_->readComm(buffer) : 0;
}

bool PortChannel::WriteComm(std::span<const uint8_t> bytes) {
    return core_ ? core_->writeComm(bytes) : false;
}

bool PortChannel::Close() {
    if (!core_)
        return true;
    stopReader();
    core_->port->setDtr(false);
    core_->port->purge(kPurgeAll);
    core_.reset();
    return true;
}

void PortChannel::stopReader() {
    core_->stopReading();
    if (!reader_.joinable())
        return;
    if (core_->waitForReader(kReaderStopLimit)) {
        reader_.join();
        return;
    }
    // A data sink that does not return keeps the reader; it keeps the port
    // too, and releases both once the sink returns.
    platform::debugOutput("\nReader thread did not stop; it keeps the port until it ends");
    reader_.detach();
}

bool PortChannel::connected() const { return core_ && core_->connected; }

bool PortChannel::readerRunning() const { return core_ && core_->readerRunning; }

bool PortChannel::dataReceived() const { return data_->isSet(); }

bool PortChannel::awaitData(platform::Deadline deadline) const { return data_->awaitUntil(deadline); }

SerialPort* PortChannel::port() const { return core_ ? core_->port.get() : nullptr; }

bool WriteComm(OwnerWindow owner, std::span<const uint8_t> bytes) {
    Attachments& table = attachments();
    std::lock_guard lock(table.mutex);
    auto found = table.channels.find(owner);
    return found != table.channels.end() && found->second->WriteComm(bytes);
}

bool WriteComm(OwnerWindow owner, std::string_view bytes) {
    return WriteComm(owner, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

platform::LineSettings channelLineSettings(platform::LineSettings line, const ChannelSettings& settings) {
    using platform::DtrControl;
    using platform::RtsControl;
    bool dtrDsr = settings.flowControl & kFlowDtrDsr;
    bool rtsCts = settings.flowControl & kFlowRtsCts;
    bool xonXoff = settings.flowControl & kFlowXonXoff;
    line.baudRate = settings.baudRate;
    line.byteSize = settings.byteSize;
    line.parity = settings.parity;
    line.stopBits = settings.stopBits;
    line.binary = true;
    line.parityCheck = true;
    line.outxDsrFlow = dtrDsr;
    line.outxCtsFlow = rtsCts;
    line.dtrControl = dtrDsr ? DtrControl::Handshake : DtrControl::Enable;
    line.rtsControl = rtsCts ? RtsControl::Handshake : RtsControl::Enable;
    line.inX = xonXoff;
    line.outX = xonXoff;
    line.xonChar = 0x11;
    line.xoffChar = 0x13;
    line.xonLimit = kXonLimit;
    line.xoffLimit = kXoffLimit;
    return line;
}

} // namespace lumitra::devicelink
