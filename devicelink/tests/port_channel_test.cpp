// The overlapped channel and the start-up probe on a real pseudo-terminal:
// the reader thread, the write path by window, closing while the reader
// waits or works, and what the probe tells the user.

#include <gtest/gtest.h>

#include "lumitra/devicelink/devicelink.h"
#include "lumitra/platform/registry.h"
#include "lumitra/platform/serial.h"
#include "test_support.h"

namespace lumitra::devicelink {
namespace {

using namespace test;

// Collects what the reader hands over.
class Sink {
public:
    // The callback captures this, so the Sink must outlive any channel given it; the mutex covers
    // the reader thread appending while the test reads.
    DataSink function() {
        return [this](std::string_view bytes) {
            std::lock_guard lock(mutex_);
            received_ += bytes;
        };
    }
    std::string received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    mutable std::mutex mutex_;
    std::string received_;
};

class DeviceLinkChannel : public testing::Test {
protected:
    // Each test starts with a QBX330DX installed on COM2 and COM2 backed by the pseudo-terminal,
    // so channels talk to the terminal peer.
    void SetUp() override {
        installTerminal(TerminalModel::QBX330DX, "COM2");
        mapPort("COM2", terminal.device());
    }

    // A fresh open only succeeds when no channel still holds COM2; the temporary port closes at
    // the end of the expression.
    bool portIsFree() { return platform::SerialPort::open("COM2") != nullptr; }

    TestEnvironment environment;
    PtyPeer terminal;
    Sink sink;
    // The owner window is just the address of this member.
    const int window = 0;
    OwnerWindow owner = &window;
};

TEST_F(DeviceLinkChannel, OpenSetsTheLineAndTheReaderHandsBytesToTheSink) {
    auto channel = PortChannel::Create(owner, sink.function());
    ASSERT_TRUE(channel);
    ASSERT_TRUE(channel->Open());
    EXPECT_TRUE(channel->connected());
    EXPECT_TRUE(channel->readerRunning());
    EXPECT_FALSE(portIsFree());

    auto line = channel->port()->lineSettings();
    ASSERT_TRUE(line);
    // Open sets 128000 baud and software flow control in both directions.
    EXPECT_EQ(line->baudRate, 128000u);
    EXPECT_TRUE(line->inX);
    EXPECT_TRUE(line->outX);
    EXPECT_EQ(channel->port()->timeouts().readInterval, 0xFFFFFFFFu);
    EXPECT_EQ(channel->port()->timeouts().readTotalConstant, 1000u);

    EXPECT_FALSE(channel->dataReceived());
    // Before any byte arrives, awaitData uses up its 50 ms and reports false.
    EXPECT_FALSE(channel->awaitData(platform::deadlineAfter(50ms)));
    terminal.send("\r\nOK\r\n");
    EXPECT_TRUE(channel->awaitData(platform::deadlineAfter(testsupport::kPatience)));
    // The sink is fed from the reader thread, so the test polls until the bytes have arrived.
    EXPECT_TRUE(waitUntil([&] { return sink.received() == "\r\nOK\r\n"; })) << sink.received();
    EXPECT_TRUE(channel->dataReceived());

    // Close stops the reader thread and releases COM2 before it returns.
    EXPECT_TRUE(channel->Close());
    EXPECT_FALSE(channel->connected());
    EXPECT_FALSE(channel->readerRunning());
    EXPECT_TRUE(portIsFree());
}

TEST_F(DeviceLinkChannel, OpensAgainAfterAClose) {
    auto channel = PortChannel::Create(owner, sink.function());
    ASSERT_TRUE(channel->Open());
    terminal.send("first");
    ASSERT_TRUE(channel->awaitData(platform::deadlineAfter(testsupport::kPatience)));
    EXPECT_TRUE(channel->Close());
    // What the first opening received stays with it.
    EXPECT_TRUE(channel->dataReceived());
    ASSERT_TRUE(channel->Open());
    // Each Open clears the received flag, so after a reopen awaitData waits for new bytes.
    EXPECT_FALSE(channel->dataReceived());
    EXPECT_TRUE(channel->readerRunning());
    terminal.send("again");
    EXPECT_TRUE(waitUntil([&] { return sink.received().ends_with("again"); }));
    EXPECT_TRUE(channel->Close());
    EXPECT_TRUE(portIsFree());
}

TEST_F(DeviceLinkChannel, CloseWaitsUntilABusyReaderHasGone) {
    std::atomic<bool> sinkEntered{false}, sinkLeft{false};
    auto channel = PortChannel::Create(owner, [&](std::string_view) {
        sinkEntered = true;
        // Longer than several of the close's looks at the reader.
        std::this_thread::sleep_for(350ms);
        sinkLeft = true;
    });
    ASSERT_TRUE(channel->Open());
    terminal.send("x");
    ASSERT_TRUE(waitUntil([&] { return sinkEntered.load(); }));
    EXPECT_TRUE(channel->Close());
    // Close returns only after the sink call in progress has finished, so sinkLeft is already
    // true.
    EXPECT_TRUE(sinkLeft);
    EXPECT_FALSE(channel->readerRunning());
    EXPECT_TRUE(portIsFree());
}

TEST_F(DeviceLinkChannel, WritesReachTheTerminalThroughTheWindow) {
    auto channel = PortChannel::Create(owner);
    const int otherWindow = 0;
    EXPECT_FALSE(WriteComm(owner, "AT\r"));  // not open yet
    ASSERT_TRUE(channel->Open());
    EXPECT_TRUE(WriteComm(owner, "AT\r"));
    EXPECT_EQ(terminal.receiveCommand(), "AT\r");
    // WriteComm finds the channel by its owner window, and another window has none.
    EXPECT_FALSE(WriteComm(&otherWindow, "AT\r"));
    // Destroying the channel unregisters it from the window and releases the port.
    channel.reset();
    EXPECT_FALSE(WriteComm(owner, "AT\r"));
    EXPECT_TRUE(portIsFree());
}

TEST_F(DeviceLinkChannel, AWindowHasOneChannelAtATime) {
    auto first = PortChannel::Create(owner);
    ASSERT_TRUE(first);
    // A second Create for the same window fails while the first channel exists.
    EXPECT_FALSE(PortChannel::Create(owner));
    first.reset();
    EXPECT_TRUE(PortChannel::Create(owner));
}

TEST_F(DeviceLinkChannel, AWriteThatCannotAllLeaveStillSucceedsAndSaysSo) {
    auto channel = PortChannel::Create(owner, sink.function());
    ASSERT_TRUE(channel->Open());
    // XOFF stops the channel's output; the marker after it shows it was seen.
    terminal.send("\x13" "m");
    ASSERT_TRUE(waitUntil([&] { return sink.received() == "m"; }));

    testing::internal::CaptureStderr();
    // With output held by XOFF, the write still returns true and reports the stall on stderr with
    // 0 bytes sent.
    EXPECT_TRUE(channel->WriteComm(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("AT#LD\r"), 6)));
    std::string notes = testing::internal::GetCapturedStderr();
    EXPECT_NE(notes.find("\nProbable Write Timeout: Total of 0 bytes sent"), std::string::npos) << notes;

    // XON releases output; the loop retries until a write reports all 3 bytes, because the channel
    // may need a moment to see the XON.
    terminal.send("\x11");
    ASSERT_TRUE(waitUntil([&] {
        testing::internal::CaptureStderr();
        channel->WriteComm(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("AT\r"), 3));
        return testing::internal::GetCapturedStderr().find("\n3 bytes written") != std::string::npos;
    }));
    EXPECT_TRUE(terminal.receiveUntil([](const std::string& text) { return text.ends_with("AT\r"); })
                    .ends_with("AT\r"));
}

TEST_F(DeviceLinkChannel, ReadCommWithNothingWaitingReadsNothing) {
    auto channel = PortChannel::Create(owner, sink.function());
    ASSERT_TRUE(channel->Open());
    uint8_t buffer[80];
    // With nothing waiting, ReadComm returns 0 at once, and it neither sets the received flag nor
    // feeds the sink.
    EXPECT_EQ(channel->ReadComm(buffer), 0u);
    EXPECT_FALSE(channel->dataReceived());
    EXPECT_EQ(sink.received(), "");
}

// Records cursor changes in order, so a test can check that wait came before arrow.
class RecordingCursor : public CursorControl {
public:
    void showWaitCursor() override { shown += "wait;"; }
    void showArrowCursor() override { shown += "arrow;"; }
    std::string shown;
};

TEST_F(DeviceLinkChannel, OpenFailsWithNothingLeftOpen) {
    auto channel = PortChannel::Create(owner);
    RecordingCursor cursor;
    {
        // While another holder keeps COM2, Open fails, yet the cursor still goes back to the
        // arrow.
        auto holder = platform::SerialPort::open("COM2");
        EXPECT_FALSE(channel->Open(&cursor));
    }
    EXPECT_EQ(cursor.shown, "wait;arrow;");
    EXPECT_FALSE(channel->connected());

    // An unknown model code and an unmapped port each make Open fail as well.
    setConnectedTa("999");
    EXPECT_FALSE(channel->Open());
    installTerminal(TerminalModel::QBX330DX, "COM3");  // not mapped
    EXPECT_FALSE(channel->Open());
    EXPECT_TRUE(portIsFree());

    // Only instance 0 matters to the channel: no instance 1, no test open.
    installTerminal(TerminalModel::QBX330DX, "COM2");
    platform::deleteRegistryKey(platform::Hive::LocalMachine,
                                instanceKey(findModelInfo(TerminalModel::QBX330DX)->hardwareKey, 1));
    EXPECT_TRUE(channel->Open());
    EXPECT_FALSE(channel->Open());  // already open
}

TEST_F(DeviceLinkChannel, ProbeFailsWithoutAnInstalledTerminal) {
    setConnectedTa("");
    RecordingUi ui;
    EXPECT_FALSE(ProbeTerminal(owner, ui));
    // When the channel cannot open, the probe shows message 102 with the exclamation icon and
    // destroys the window before restoring the arrow.
    EXPECT_EQ(ui.events, "wait;message 102 exclamation;destroy;arrow;");
    EXPECT_EQ(ui.messageText, "접속포트를 사용 중이거나 \n단말기가 연결되어 있지 않습니다.");
}

} // namespace
} // namespace lumitra::devicelink
