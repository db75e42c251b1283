// Reads, writes, the wait for received characters and purging, against a real
// pseudo-terminal whose other end the test plays.

#include "lumitra/platform/serial.h"
#include "serial_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <random>
#include <thread>

#include <unistd.h>

namespace lumitra::platform {
namespace {

using namespace std::chrono_literals;
using testing::kPatience;
using testing::PseudoTerminal;

// All 32 bits set. As readInterval with both read totals zero it makes a read return only what is
// already waiting. Together with readTotalMultiplier and a readTotalConstant it makes a read
// return as soon as the first byte comes.
constexpr uint32_t kForever = 0xFFFFFFFF;

// Each test gets a fresh pseudo-terminal and a port opened on its slave side. The test plays the
// peer on the master side through terminal.send and terminal.receive.
class SerialIo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(terminal.valid());
        SerialError error = SerialError::IoError;
        port = SerialPort::openDevice(terminal.slavePath(), &error);
        // When the open fails, the message names the SerialError that openDevice reported, and the
        // test stops here.
        ASSERT_NE(port, nullptr) << toString(error);
    }

    // Sizes text to count bytes and reads straight into its buffer. It then shrinks text to the
    // number of bytes read, or to empty when the read failed. For example, count 10 with "abc"
    // waiting leaves text "abc" and a result of 3. The result is returned so callers can compare
    // it with a count or test it for an error.
    TransferResult readInto(std::string& text, size_t count, Deadline deadline = Deadline::max()) {
        text.assign(count, '\0');
        auto result = port->read({reinterpret_cast<uint8_t*>(text.data()), text.size()}, deadline);
        text.resize(result.value_or(0));
        return result;
    }

    // Polls the port's input queue until it holds exactly count bytes. A read that follows then
    // finds them all there instead of racing the sender.
    bool awaitWaiting(uint32_t count) {
        return testing::waitUntil([&] { return port->clearError().inQueue == count; });
    }

    PseudoTerminal terminal;
    std::unique_ptr<SerialPort> port;
};

// Runs `work` on its own thread, telling the test the thread's id first.
template <typename Result>
std::future<Result> startThread(std::atomic<pid_t>& threadId, std::function<Result()> work) {
    // threadId is captured by reference, so it must outlive the thread. The id is stored before
    // work starts, so awaitBlockedInPoll can look at this very thread while work blocks.
    return std::async(std::launch::async, [&threadId, work = std::move(work)] {
        threadId = ::gettid();
        return work();
    });
}

pid_t awaitThreadId(const std::atomic<pid_t>& threadId) {
    // Waits for the id to be published. A zero result means the thread never started in time.
    testing::waitUntil([&] { return threadId.load() != 0; });
    return threadId.load();
}

// Nothing is sent. The read must come back empty no earlier than its deadline and within kPatience
// after it.
TEST_F(SerialIo, ReadOnASilentLineEndsEmptyAtTheDeadline) {
    std::string text;
    Deadline deadline = SteadyClock::now() + 300ms;
    auto count = readInto(text, 16, deadline);
    EXPECT_EQ(count, 0u);
    EXPECT_GE(SteadyClock::now(), deadline);
    EXPECT_LT(SteadyClock::now(), deadline + kPatience);
}

TEST_F(SerialIo, ReadTotalTimeOutEndsAReadOnASilentLine) {
    ASSERT_TRUE(port->setTimeouts({.readInterval = 0, .readTotalMultiplier = 10, .readTotalConstant = 200}));
    std::string text;
    auto start = SteadyClock::now();
    // With 10 bytes asked, the total timeout is 10 × 10 + 200 = 300 ms.
    EXPECT_EQ(readInto(text, 10), 0u);  // 10 x 10 + 200 ms
    EXPECT_GE(SteadyClock::now() - start, 300ms);
    EXPECT_LT(SteadyClock::now() - start, 300ms + kPatience);
}

TEST_F(SerialIo, ImmediateReadReturnsWhatIsWaiting) {
    ASSERT_TRUE(port->setTimeouts({.readInterval = kForever}));
    std::string text;
    EXPECT_EQ(readInto(text, 10), 0u);  // nothing there, and no waiting for it

    ASSERT_TRUE(terminal.send("abc"));
    ASSERT_TRUE(awaitWaiting(3));
    EXPECT_EQ(readInto(text, 10), 3u);
    EXPECT_EQ(text, "abc");
}

// Waiting until the reader is blocked in poll means the byte arrives during the wait. This tests
// the wake-up, not a byte that was already queued.
TEST_F(SerialIo, FirstByteReadReturnsAsSoonAsAByteComes) {
    ASSERT_TRUE(port->setTimeouts(
        {.readInterval = kForever, .readTotalMultiplier = kForever, .readTotalConstant = 60000}));
    std::atomic<pid_t> threadId{0};
    std::string text;
    auto reading = startThread<TransferResult>(threadId, [&] { return readInto(text, 10); });
    ASSERT_TRUE(testing::awaitBlockedInPoll(awaitThreadId(threadId)));
    ASSERT_TRUE(terminal.send("q"));
    ASSERT_EQ(reading.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(reading.get(), 1u);
    EXPECT_EQ(text, "q");
}

// "abc" is queued before the read starts, and no total timeout is set. The 100 ms interval after
// the last byte ends the read with 3 of the 10 bytes asked.
TEST_F(SerialIo, IntervalTimeOutEndsAReadAfterAGap) {
    ASSERT_TRUE(port->setTimeouts({.readInterval = 100}));
    ASSERT_TRUE(terminal.send("abc"));
    std::atomic<pid_t> threadId{0};
    std::string text;
    auto reading = startThread<TransferResult>(threadId, [&] { return readInto(text, 10); });
    ASSERT_EQ(reading.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(reading.get(), 3u);
    EXPECT_EQ(text, "abc");
}

// The peer sends chunks of 1 to 700 bytes with pauses of 0 to 2 ms. The reader asks for 1 to 1500
// bytes at a time. Fixed seeds make a failing run repeat exactly.
TEST_F(SerialIo, ReadsCollectBytesSentInRandomChunks) {
    const std::string data = testing::randomBytes(20000, 7);
    std::thread peer([&] {
        std::mt19937 random(11);
        std::uniform_int_distribution<size_t> chunk(1, 700);
        std::uniform_int_distribution<int> pause(0, 2);
        for (size_t sent = 0; sent < data.size();) {
            size_t length = std::min(chunk(random), data.size() - sent);
            if (!terminal.send(std::string_view(data).substr(sent, length)))
                return;
            sent += length;
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        }
    });
    std::mt19937 random(13);
    std::uniform_int_distribution<size_t> want(1, 1500);
    std::string received;
    // One deadline bounds every read and the whole loop, so a lost byte cannot hang the test.
    Deadline end = SteadyClock::now() + 4 * kPatience;
    while (received.size() < data.size() && SteadyClock::now() < end) {
        std::string piece;
        // Never asks for more than is still missing. For example, with 19990 of 20000 received and
        // 1200 drawn, it asks for 10.
        auto count = readInto(piece, std::min(want(random), data.size() - received.size()), end);
        ASSERT_TRUE(count);
        received += piece;
    }
    peer.join();
    EXPECT_EQ(received.size(), data.size());
    // Compared with == so that a mismatch does not print both 20000-byte strings.
    EXPECT_TRUE(received == data);
}

TEST_F(SerialIo, WriteReachesThePeer) {
    const std::string data = testing::randomBytes(50000, 3);
    // The write runs on its own thread while the test drains the master side, so the writer can go
    // on as the peer takes bytes.
    auto writing = std::async(std::launch::async, [&] { return port->write(data, SteadyClock::now() + 4 * kPatience); });
    std::string received = terminal.receive(data.size(), 4 * kPatience);
    EXPECT_EQ(writing.get(), data.size());
    EXPECT_EQ(received.size(), data.size());
    EXPECT_TRUE(received == data);
}

// The peer never reads, so 1 MiB cannot all go out. With a zero multiplier, the write stops after
// the 200 ms constant. It returns the partial count, not an error.
TEST_F(SerialIo, WriteTimeOutBoundsAWriteThePeerDoesNotTake) {
    ASSERT_TRUE(port->setTimeouts({.writeTotalMultiplier = 0, .writeTotalConstant = 200}));
    const std::string data(1 << 20, 'w');
    auto start = SteadyClock::now();
    auto written = port->write(data);
    ASSERT_TRUE(written);
    EXPECT_GT(*written, 0u);
    EXPECT_LT(*written, data.size());
    EXPECT_GE(SteadyClock::now() - start, 200ms);
}

// With only received characters in the mask, the blocked wait wakes when "z" arrives and reports
// exactly kEventRxChar.
TEST_F(SerialIo, WaitForEventReportsReceivedCharacters) {
    ASSERT_TRUE(port->setEventMask(kEventRxChar));
    std::atomic<pid_t> threadId{0};
    auto waiting = startThread<uint32_t>(threadId, [&] { return port->waitForEvent(); });
    ASSERT_TRUE(testing::awaitBlockedInPoll(awaitThreadId(threadId)));
    ASSERT_TRUE(terminal.send("z"));
    ASSERT_EQ(waiting.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(waiting.get(), kEventRxChar);
}

// Both an empty mask and setting the same mask again must end a blocked wait, and the wait then
// reports no event.
TEST_F(SerialIo, ChangingTheMaskReleasesABlockedWait) {
    for (uint32_t newMask : {0u, kEventRxChar}) {
        ASSERT_TRUE(port->setEventMask(kEventRxChar));
        std::atomic<pid_t> threadId{0};
        auto waiting = startThread<uint32_t>(threadId, [&] { return port->waitForEvent(); });
        ASSERT_TRUE(testing::awaitBlockedInPoll(awaitThreadId(threadId)));
        ASSERT_TRUE(port->setEventMask(newMask));
        ASSERT_EQ(waiting.wait_for(kPatience), std::future_status::ready) << newMask;
        EXPECT_EQ(waiting.get(), 0u) << newMask;
    }
}

TEST_F(SerialIo, WaitForEventEndsAtTheDeadline) {
    ASSERT_TRUE(port->setEventMask(kEventRxChar));
    Deadline deadline = SteadyClock::now() + 200ms;
    // No character comes, so the wait gives up at its deadline and reports 0.
    EXPECT_EQ(port->waitForEvent(deadline), 0u);
    EXPECT_GE(SteadyClock::now(), deadline);
}

// With an empty mask there is nothing to wait for. The wait returns 0 without blocking.
TEST_F(SerialIo, WaitWithAnEmptyMaskReturnsAtOnce) {
    ASSERT_TRUE(port->setEventMask(0));
    auto waiting = std::async(std::launch::async, [&] { return port->waitForEvent(); });
    ASSERT_EQ(waiting.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(waiting.get(), 0u);
}

TEST_F(SerialIo, EventsOtherThanReceivedCharactersAreRefused) {
    // Any bit besides kEventRxChar, here 0x0004, makes the whole mask be refused.
    EXPECT_FALSE(port->setEventMask(kEventRxChar | 0x0004));
}

// An abort while a read is blocked ends it as a success with zero bytes, not as an error.
TEST_F(SerialIo, PurgeAbortReleasesABlockedRead) {
    std::atomic<pid_t> threadId{0};
    std::string text;
    auto reading = startThread<TransferResult>(threadId, [&] { return readInto(text, 10); });
    ASSERT_TRUE(testing::awaitBlockedInPoll(awaitThreadId(threadId)));
    ASSERT_TRUE(port->purge(kPurgeRxAbort));
    ASSERT_EQ(reading.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(reading.get(), 0u);
}

// The peer never reads, so the 1 MiB write blocks. Aborting and clearing output ends it with a
// successful, partial count.
TEST_F(SerialIo, PurgeAbortReleasesABlockedWrite) {
    const std::string data(1 << 20, 'w');
    std::atomic<pid_t> threadId{0};
    auto writing = startThread<TransferResult>(threadId, [&] { return port->write(data); });
    ASSERT_TRUE(testing::awaitBlockedInPoll(awaitThreadId(threadId)));
    ASSERT_TRUE(port->purge(kPurgeTxAbort | kPurgeTxClear));
    ASSERT_EQ(writing.wait_for(kPatience), std::future_status::ready);
    auto written = writing.get();
    ASSERT_TRUE(written);
    EXPECT_LT(*written, data.size());
}

TEST_F(SerialIo, PurgeClearDropsWaitingInput) {
    ASSERT_TRUE(terminal.send("junk"));
    ASSERT_TRUE(awaitWaiting(4));
    // Clearing input drops "junk", so the queue is empty and a later read sees only "ok".
    ASSERT_TRUE(port->purge(kPurgeRxClear));
    EXPECT_EQ(port->clearError().inQueue, 0u);

    ASSERT_TRUE(terminal.send("ok"));
    std::string text;
    EXPECT_EQ(readInto(text, 2, SteadyClock::now() + kPatience), 2u);
    EXPECT_EQ(text, "ok");
}

// The port reports the 7 queued bytes, and a pseudo-terminal gives no framing or parity errors.
TEST_F(SerialIo, ClearErrorCountsWaitingBytesAndNoLineErrorsOnAPseudoTerminal) {
    ASSERT_TRUE(terminal.send("1234567"));
    ASSERT_TRUE(awaitWaiting(7));
    CommStatus status = port->clearError();
    EXPECT_EQ(status.inQueue, 7u);
    EXPECT_EQ(status.errors, 0u);
}

// After the master closes, read and waitForEvent both wait out their deadlines as on a silent
// line. Only write reports the failure.
TEST_F(SerialIo, HungUpLineReadsLikeASilentOne) {
    ASSERT_TRUE(terminal.send("lost"));
    ASSERT_TRUE(awaitWaiting(4));
    terminal.closeMaster();  // the hang-up drops what was waiting

    std::string text;
    Deadline deadline = SteadyClock::now() + 200ms;
    EXPECT_EQ(readInto(text, 4, deadline), 0u);
    EXPECT_GE(SteadyClock::now(), deadline);

    ASSERT_TRUE(port->setEventMask(kEventRxChar));
    deadline = SteadyClock::now() + 200ms;
    EXPECT_EQ(port->waitForEvent(deadline), 0u);
    EXPECT_GE(SteadyClock::now(), deadline);

    // The write fails, and says why.
    auto written = port->write("gone");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().error, SerialError::IoError);
    EXPECT_EQ(written.error().systemError, EIO);
}

TEST_F(SerialIo, WaitOnAHungUpLineSleeps) {
    terminal.closeMaster();
    ASSERT_TRUE(port->setEventMask(kEventRxChar));
    std::atomic<pid_t> threadId{0};
    auto waiting = startThread<uint32_t>(threadId, [&] { return port->waitForEvent(); });
    // Blocked in the wait rather than spinning on the dead line.
    ASSERT_TRUE(testing::awaitBlockedInPoll(awaitThreadId(threadId)));
    ASSERT_TRUE(port->setEventMask(0));
    ASSERT_EQ(waiting.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(waiting.get(), 0u);
}

} // namespace
} // namespace lumitra::platform
