// The platform's devices: a client handle against a device host in the same
// process, each test in its own temporary environment.

#include "device_host_fixture.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace lumitra::testing {
namespace {

using namespace std::chrono_literals;
using platform::ControlResult;
using platform::Device;
using platform::DeviceError;
using platform::WaitEnd;

// The members are declared in dependency order (root, then environment built from its path, then
// devices). They are destroyed in reverse, so the host thread is joined before its environment and
// the temporary root go away.
class DeviceTest : public ::testing::Test {
protected:
    TemporaryRoot root;
    platform::Environment environment{root.path()};
    RecordingDevices devices{environment};

    void SetUp() override {
        // A failed ASSERT in SetUp ends SetUp, and gtest then skips the test body.
        ASSERT_EQ(devices.serve("TESTDEV"), DeviceError::None);
        devices.start();
    }

    std::unique_ptr<Device> openTestDevice() {
        // The error starts as Failed, so the check passes only if open itself writes None.
        DeviceError error = DeviceError::Failed;
        auto device = Device::open("\\\\.\\TESTDEV", environment, &error);
        EXPECT_EQ(error, DeviceError::None);
        return device;
    }

    // Lets the host queue the events and waits until the client has them all
    // delivered (or the wait gives up).
    static void deliverAll(Device& device, const std::function<bool()>& done) {
        waitUntil([&] {
            if (done())
                return true;
            device.waitAlertable(50ms);
            return done();
        });
    }
};

TEST(DeviceNameTest, DevicePathsAndTheirNames) {
    struct Case {
        const char* path;
        std::optional<std::string> name;
    } cases[] = {
        {"\\\\.\\SQBXMODM", "SQBXMODM"},
        {"\\\\.\\sqbxmodm", "SQBXMODM"},
        {"\\\\.\\VMODEM_CTL-1", "VMODEM_CTL-1"},
        {"SQBXMODM", std::nullopt},
        {"\\\\.\\", std::nullopt},
        {"\\\\.\\A\\B", std::nullopt},
        {"\\\\.\\A/B", std::nullopt},
        {"\\\\.\\A B", std::nullopt},
        {"\\\\?\\SQBXMODM", std::nullopt},
        {"C:\\SQBXMODM", std::nullopt},
    };
    // Names are upper-cased and must follow the four-character prefix written "\\\\.\\" in source.
    // Missing or different prefixes, an empty name, and a backslash, slash or space in the name
    // are all rejected.
    for (const Case& c : cases)
        EXPECT_EQ(platform::deviceNameOf(c.path), c.name) << c.path;
    // The name length limit is 64 characters: a name of 65 is rejected and a name of 64 is
    // accepted.
    EXPECT_FALSE(platform::deviceNameOf("\\\\.\\" + std::string(65, 'A')));
    EXPECT_TRUE(platform::deviceNameOf("\\\\.\\" + std::string(64, 'A')));
}

TEST(DeviceOpenTest, FailsWhenNobodyServesTheDevice) {
    TemporaryRoot root;
    platform::Environment environment(root.path());
    DeviceError error = DeviceError::None;
    // A well-formed path that no host serves gives NotFound. A path without the prefix gives
    // BadName.
    EXPECT_EQ(Device::open("\\\\.\\SQBXMODM", environment, &error), nullptr);
    EXPECT_EQ(error, DeviceError::NotFound);
    EXPECT_EQ(Device::open("SQBXMODM", environment, &error), nullptr);
    EXPECT_EQ(error, DeviceError::BadName);
}

TEST(DeviceOpenTest, EnvironmentsDoNotSeeEachOthersDevices) {
    TemporaryRoot first, second;
    platform::Environment firstEnvironment(first.path()), secondEnvironment(second.path());
    RecordingDevices devices(firstEnvironment);
    ASSERT_EQ(devices.serve("SQBXMODM"), DeviceError::None);
    devices.start();
    EXPECT_NE(Device::open("\\\\.\\SQBXMODM", firstEnvironment), nullptr);
    DeviceError error = DeviceError::None;
    // The name is served only in the first environment, so looking it up through the second gives
    // NotFound.
    EXPECT_EQ(Device::open("\\\\.\\SQBXMODM", secondEnvironment, &error), nullptr);
    EXPECT_EQ(error, DeviceError::NotFound);
}

TEST_F(DeviceTest, ANameIsServedByOneHostOnly) {
    RecordingDevices other(environment);
    // serve also accepts a full device path in any case. This one names the fixture's TESTDEV, so
    // it is InUse. A slash makes the name BadName.
    EXPECT_EQ(other.serve("\\\\.\\testdev"), DeviceError::InUse);
    EXPECT_EQ(other.serve("TEST/DEV"), DeviceError::BadName);
}

TEST_F(DeviceTest, OpensWhateverTheCaseOfTheName) {
    EXPECT_NE(Device::open("\\\\.\\TestDev", environment), nullptr);
}

TEST_F(DeviceTest, ControlCarriesCodeAndInputAndReturnsTheResult) {
    // An answer of 0 makes succeeded() false while error stays None, which tells a refusal by the
    // host apart from a failure to deliver the control.
    devices.answer(0x00220007, 1);
    devices.answer(0x0022000B, 0);
    auto device = openTestDevice();
    ASSERT_TRUE(device);

    std::vector<uint8_t> input{0x11, 0x22, 0x33, 0x44};
    ControlResult accepted = device->ioControl(0x00220007, input);
    EXPECT_EQ(accepted.error, DeviceError::None);
    EXPECT_TRUE(accepted.succeeded());
    // Without an input argument, the recorded input is empty.
    ControlResult refused = device->ioControl(0x0022000B);
    EXPECT_EQ(refused.error, DeviceError::None);
    EXPECT_FALSE(refused.succeeded());

    auto controls = devices.controls();
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0].device, "TESTDEV");
    EXPECT_EQ(controls[0].code, 0x00220007u);
    EXPECT_EQ(controls[0].input, input);
    EXPECT_EQ(controls[1].code, 0x0022000Bu);
    EXPECT_TRUE(controls[1].input.empty());
}

TEST_F(DeviceTest, OverlongInputIsRefusedWithoutSending) {
    auto device = openTestDevice();
    ASSERT_TRUE(device);
    // One byte over kMaxDevicePayload is refused with Failed and never reaches the host: only the
    // control of exactly the maximum size is recorded.
    std::vector<uint8_t> input(platform::kMaxDevicePayload + 1, 0);
    EXPECT_EQ(device->ioControl(1, input).error, DeviceError::Failed);
    std::vector<uint8_t> largest(platform::kMaxDevicePayload, 7);
    EXPECT_TRUE(device->ioControl(2, largest).succeeded());
    ASSERT_EQ(devices.controls().size(), 1u);
    EXPECT_EQ(devices.controls()[0].input, largest);
}

TEST_F(DeviceTest, EventsRunInTheWaitingThreadOneAtATimeInOrder) {
    auto device = openTestDevice();
    ASSERT_TRUE(device);
    std::vector<uint32_t> received;
    std::atomic<int> running{0};
    bool overlapped = false, otherThread = false;
    auto waiter = std::this_thread::get_id();
    // running counts routines that are in progress, so a second entry while one is running sets
    // overlapped. waiter is the test thread, which is the thread that calls waitAlertable in
    // deliverAll.
    uint32_t routine = device->addRoutine([&](std::span<const uint8_t> argument) {
        if (running.fetch_add(1) != 0)
            overlapped = true;
        if (std::this_thread::get_id() != waiter)
            otherThread = true;
        received.push_back(wordOf({argument.begin(), argument.end()}));
        running.fetch_sub(1);
    });
    // The routine number is sent as four bytes of input. The connection id the host recorded for
    // that control is then used to queue events back to this client.
    ASSERT_TRUE(device->ioControl(1, bytesOf(routine)).succeeded());
    auto connection = devices.controls().at(0).connection;

    constexpr uint32_t kEvents = 500;
    // Each event carries its own index, so received[i] == i proves that all 500 arrived in order.
    for (uint32_t i = 0; i < kEvents; ++i)
        devices.queueEvent(connection, routine, bytesOf(i));
    deliverAll(*device, [&] { return received.size() >= kEvents; });

    ASSERT_EQ(received.size(), kEvents);
    for (uint32_t i = 0; i < kEvents; ++i)
        ASSERT_EQ(received[i], i);
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(otherThread);
}

TEST_F(DeviceTest, EventsArrivingDuringAControlWaitForTheNextAlertableWait) {
    auto device = openTestDevice();
    ASSERT_TRUE(device);
    std::vector<uint32_t> received;
    uint32_t routine = device->addRoutine(
        [&](std::span<const uint8_t> argument) { received.push_back(wordOf({argument.begin(), argument.end()})); });
    // The host queues two events before it answers the control.
    devices.onControl([&](const DeviceHost::Request& request, DeviceHost& host) {
        if (request.code == 0x50) {
            host.queueEvent(request.connection, routine, bytesOf(7));
            host.queueEvent(request.connection, routine, bytesOf(8));
        }
    });
    ASSERT_TRUE(device->ioControl(0x50).succeeded());
    // Events that the hook queues before answering are not run inside ioControl. They wait for the
    // next alertable wait.
    EXPECT_TRUE(received.empty());
    deliverAll(*device, [&] { return received.size() >= 2; });
    EXPECT_EQ(received, (std::vector<uint32_t>{7, 8}));
}

TEST_F(DeviceTest, ARoutineCanSendControlsAndLaterEventsFollowInOrder) {
    auto device = openTestDevice();
    ASSERT_TRUE(device);
    std::vector<std::string> happened;
    // The hook captures routine by reference, so it sees the number that addRoutine returns.
    uint32_t routine = 0;
    routine = device->addRoutine([&](std::span<const uint8_t> argument) {
        uint32_t code = wordOf({argument.begin(), argument.end()});
        happened.push_back("event " + std::to_string(code));
        if (code == 1) {
            ControlResult reply = device->ioControl(0x0022000B);
            happened.push_back(reply.succeeded() ? "reply answered" : "reply failed");
        }
    });
    devices.onControl([&](const DeviceHost::Request& request, DeviceHost& host) {
        if (request.code == 0x0022000B)
            host.queueEvent(request.connection, routine, bytesOf(2));
    });
    ASSERT_TRUE(device->ioControl(0x00220007, bytesOf(routine)).succeeded());
    devices.queueEvent(devices.controls().at(0).connection, routine, bytesOf(1));
    deliverAll(*device, [&] { return happened.size() >= 3; });
    // Event 1's routine sends 0x0022000B, and the hook queues event 2 before answering. Event 2
    // runs only after that routine has returned, which gives "event 1", "reply answered", "event
    // 2".
    EXPECT_EQ(happened, (std::vector<std::string>{"event 1", "reply answered", "event 2"}));
}

TEST_F(DeviceTest, AnotherThreadCanSendControlsWhileTheOwnerWaits) {
    auto device = openTestDevice();
    ASSERT_TRUE(device);
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (uint32_t i = 0; i < 50; ++i)
            EXPECT_TRUE(device->ioControl(0x002201A3 + (i % 2) * 4).succeeded());
        done = true;
        device->stopWaiting();
    });
    EXPECT_EQ(device->waitAlertable(30s), WaitEnd::Stopped);
    sender.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(devices.controls().size(), 50u);
}

TEST_F(DeviceTest, StopFromARoutineLeavesLaterEventsQueued) {
    auto device = openTestDevice();
    ASSERT_TRUE(device);
    std::vector<uint32_t> received;
    uint32_t routine = device->addRoutine([&](std::span<const uint8_t> argument) {
        received.push_back(wordOf({argument.begin(), argument.end()}));
        if (received.back() == 3)
            device->stopWaiting();
    });
    devices.onControl([&](const DeviceHost::Request& request, DeviceHost& host) {
        // On the one control sent, the hook queues 1, 3 and 5. The routine stops the wait at 3, so
        // 5 stays queued until the next wait delivers it.
        for (uint32_t code : {1u, 3u, 5u})
            host.queueEvent(request.connection, routine, bytesOf(code));
    });
    ASSERT_TRUE(device->ioControl(0x00220007, bytesOf(routine)).succeeded());
    EXPECT_EQ(device->waitAlertable(), WaitEnd::Stopped);
    EXPECT_EQ(received, (std::vector<uint32_t>{1, 3}));
    deliverAll(*device, [&] { return received.size() >= 3; });
    EXPECT_EQ(received, (std::vector<uint32_t>{1, 3, 5}));
}

TEST_F(DeviceTest, AStopWithNobodyWaitingEndsTheNextWaitAtOnce) {
    auto device = openTestDevice();
    ASSERT_TRUE(device);
    // A stop with no waiter is kept for the next wait, which returns Stopped at once. It is used
    // up there, so the wait after that times out.
    device->stopWaiting();
    EXPECT_EQ(device->waitAlertable(), WaitEnd::Stopped);
    EXPECT_EQ(device->waitAlertable(10ms), WaitEnd::TimedOut);
}

TEST(DeviceCloseTest, TheWaitEndsWhenTheServerGoesAwayAfterDeliveringWhatWasQueued) {
    TemporaryRoot root;
    platform::Environment environment(root.path());
    auto devices = std::make_unique<RecordingDevices>(environment);
    ASSERT_EQ(devices->serve("GOING"), DeviceError::None);
    devices->start();
    auto device = Device::open("\\\\.\\GOING", environment);
    ASSERT_TRUE(device);
    std::vector<uint32_t> received;
    uint32_t routine = device->addRoutine(
        [&](std::span<const uint8_t> argument) { received.push_back(wordOf({argument.begin(), argument.end()})); });
    devices->onControl([&](const DeviceHost::Request& request, DeviceHost& host) {
        host.queueEvent(request.connection, routine, bytesOf(12));
    });
    ASSERT_TRUE(device->ioControl(0x00220007, bytesOf(routine)).succeeded());
    // Destroying the fixture object stops and joins the host. Event 12, queued before the answer,
    // is still delivered before the wait reports Closed, and controls sent afterwards fail with
    // Closed.
    devices.reset();

    EXPECT_EQ(device->waitAlertable(), WaitEnd::Closed);
    EXPECT_EQ(received, (std::vector<uint32_t>{12}));
    EXPECT_TRUE(device->closed());
    EXPECT_EQ(device->ioControl(1).error, DeviceError::Closed);
}

TEST_F(DeviceTest, EventsForUnknownRoutinesAreSkipped) {
    auto device = openTestDevice();
    ASSERT_TRUE(device);
    std::vector<uint32_t> received;
    uint32_t routine = device->addRoutine(
        [&](std::span<const uint8_t> argument) { received.push_back(wordOf({argument.begin(), argument.end()})); });
    devices.onControl([&](const DeviceHost::Request& request, DeviceHost& host) {
        // An event for a number that was never registered is dropped, and the event after it is
        // still delivered.
        host.queueEvent(request.connection, routine + 1000, bytesOf(1));
        host.queueEvent(request.connection, routine, bytesOf(2));
    });
    ASSERT_TRUE(device->ioControl(0x00220007, bytesOf(routine)).succeeded());
    deliverAll(*device, [&] { return !received.empty(); });
    EXPECT_EQ(received, (std::vector<uint32_t>{2}));
}

TEST_F(DeviceTest, ClosingTheHandleTellsTheHost) {
    {
        auto device = openTestDevice();
        ASSERT_TRUE(device);
        ASSERT_TRUE(device->ioControl(1).succeeded());
    }
    EXPECT_TRUE(devices.awaitDisconnections(1));
}

TEST(DeviceTimeoutTest, AControlNobodyAnswersTimesOut) {
    TemporaryRoot root;
    platform::Environment environment(root.path());
    RecordingDevices devices(environment);
    // start() is never called, so the open succeeds but no control is read. The 100 ms control
    // times out, and the wait times out rather than reporting Closed.
    ASSERT_EQ(devices.serve("SILENT"), DeviceError::None);
    // The host never runs: the connection waits in the listen queue and
    // nobody reads the control.
    auto device = Device::open("\\\\.\\SILENT", environment);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->ioControl(1, {}, 100ms).error, DeviceError::TimedOut);
    EXPECT_EQ(device->waitAlertable(20ms), WaitEnd::TimedOut);
}

TEST_F(DeviceTest, AGarbledControlEndsTheClientButNotTheHost) {
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string name = platform::deviceSocketName(environment, "TESTDEV");
    // Linux abstract-namespace address: sun_path[0] stays zero from the value-initialisation and
    // the name follows it. The length counts the offset, that leading zero and the name, with no
    // terminator.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address),
                        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())),
              0);
    const char garbage[] = "\x09garbage";
    // sizeof includes the string's terminating NUL. MSG_NOSIGNAL avoids SIGPIPE if the host has
    // already closed the socket.
    ASSERT_GT(::send(fd, garbage, sizeof garbage, MSG_NOSIGNAL), 0);
    char byte;
    // recv returning 0 means the peer has shut down the connection.
    EXPECT_EQ(::recv(fd, &byte, 1, 0), 0);  // the host hung up
    ::close(fd);

    // The host keeps serving: a new client still gets its control answered.
    auto device = openTestDevice();
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->ioControl(1).succeeded());
}

TEST_F(DeviceTest, AnotherUserCannotOpenTheDevice) {
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to run a client as another user";
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed before the user, because after dropping root setgid would fail.
        // Exit 2 means the switch failed, exit 0 means AccessDenied, and exit 1 means any other
        // result.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        DeviceError error = DeviceError::None;
        auto device = Device::open("\\\\.\\TESTDEV", environment, &error);
        ::_exit(!device && error == DeviceError::AccessDenied ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace lumitra::testing
