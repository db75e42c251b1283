// The panel's driver event thread against the driver stand-in: registration,
// events handed on as lamp commands, event 101, the open-failed flag and its
// retry, a refused registration, and the panel's shown and hidden notes.

#include "lumitra/fpanel/driver_events.h"
#include "lumitra/platform/device.h"
#include "lumitra/testsupport/child_process.h"
#include "lumitra/testsupport/files.h"
#include "process_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace lumitra::fpanel {
namespace {

using testing::processRoot;
using testsupport::ChildProcess;
using testsupport::waitUntil;

constexpr const char* kPanelDevice = "\\\\.\\XQBXMODM";

class FpanelDriverEvents : public ::testing::Test {
protected:
    // Removes the log of an earlier test, so logged() only finds lines written during this one.
    void SetUp() override { std::filesystem::remove(driverLog()); }

    void startDriver(std::vector<std::string> options = {}) {
        // The driver program always gets "serve" first, followed by options such as --refuse
        // panel.
        options.insert(options.begin(), "serve");
        driver = std::make_unique<ChildProcess>("vmodemd", options);
        // The driver counts as up once the device named here can be opened. On a timeout, the
        // driver's standard error is added to the failure.
        ASSERT_TRUE(waitUntil([] { return platform::Device::open("\\\\.\\VMODEMD") != nullptr; }))
            << driver->standardError();
    }
    // Stopping takes a second vmodemd run with "stop". The serving process must then exit with 0.
    void stopDriver() {
        ASSERT_EQ(vmodemd({"stop"}).status, 0);
        ASSERT_EQ(driver->waitForExit(), 0);
    }
    testsupport::RunResult vmodemd(const std::vector<std::string>& arguments) {
        return testsupport::runToEnd("vmodemd", arguments);
    }
    void deliver(const std::string& event) {
        auto result = vmodemd({"event", event});
        ASSERT_EQ(result.status, 0) << result.err;
    }

    static std::filesystem::path driverLog() { return processRoot() / "run" / "vmodemd.log"; }
    // The whole log is reread on every poll and needs an exact line match, so a line with extra
    // text around it does not count.
    bool logged(const std::string& line) {
        return waitUntil([&] {
            auto lines = testsupport::fileLines(driverLog());
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        });
    }

    // These routines run on the event thread. sendCommand appends under the mutex because
    // recorded() reads the list from the test thread. The other two routines touch only atomics.
    DriverEventThread::Routines recordingRoutines() {
        return {.sendCommand =
                    [this](int id) {
                        std::lock_guard lock(mutex);
                        commands.push_back(id);
                    },
                .endPanel = [this] { ended = true; },
                .registered = [this] { ++registrations; }};
    }
    std::vector<int> recorded() {
        std::lock_guard lock(mutex);
        return commands;
    }

    std::unique_ptr<ChildProcess> driver;
    std::mutex mutex;
    std::vector<int> commands;
    std::atomic<bool> ended{false};
    std::atomic<int> registrations{0};
};

TEST_F(FpanelDriverEvents, LineEventsBecomeLampCommandsAndEvent101EndsThePanel) {
    ASSERT_NO_FATAL_FAILURE(startDriver());
    DriverEventThread events(kPanelDevice, recordingRoutines());
    ASSERT_TRUE(events.start());
    ASSERT_TRUE(waitUntil([&] { return events.registered(); }));
    EXPECT_TRUE(logged("0x00220193 register-panel XQBXMODM"));
    EXPECT_EQ(registrations, 1);
    // Events 1, 5, 6, 15 and 100 are sent among the mapped ones, so the exact comparison below
    // also proves that they bring no command.
    for (const char* event : {"10", "7", "8", "9", "11", "12", "13", "14", "1", "5", "6", "15", "100"})
        deliver(event);
    const std::vector<int> expected{1, 1014, 1015, 1016, 1017, 1018, 1023, 1024};
    // The test waits for all eight commands before sending 101, so the panel cannot end before the
    // list is complete.
    EXPECT_TRUE(waitUntil([&] { return recorded().size() >= expected.size(); }));
    deliver("101");
    // After 101 ends the panel, the list still equals the eight commands, so 101 itself sends
    // none.
    EXPECT_TRUE(waitUntil([&] { return ended.load(); }));
    EXPECT_EQ(recorded(), expected);
    EXPECT_FALSE(events.driverOpenFailed());
}

TEST_F(FpanelDriverEvents, ShownAndHiddenNotesReachTheDriver) {
    ASSERT_NO_FATAL_FAILURE(startDriver());
    DriverEventThread events(kPanelDevice, recordingRoutines());
    ASSERT_TRUE(events.start());
    ASSERT_TRUE(waitUntil([&] { return events.registered(); }));
    events.send(driver::DriverControl::PanelShown);
    events.send(driver::DriverControl::PanelHidden);
    EXPECT_TRUE(logged("0x002201A3 panel-shown XQBXMODM"));
    EXPECT_TRUE(logged("0x002201A7 panel-hidden XQBXMODM"));
}

TEST_F(FpanelDriverEvents, WithoutTheDriverTheFlagIsSetAndTheNextTryRegisters) {
    DriverEventThread events(kPanelDevice, recordingRoutines());
    ASSERT_TRUE(events.start());
    // With no driver serving, the first open fails and only sets the flag. Nothing registers until
    // a retry is asked for.
    ASSERT_TRUE(waitUntil([&] { return events.driverOpenFailed(); }));
    EXPECT_FALSE(events.registered());
    // Sent while no device is open: nothing, and no failure.
    events.send(driver::DriverControl::PanelShown);

    ASSERT_NO_FATAL_FAILURE(startDriver());
    // The first call starts a new try and returns true. The immediate second call returns false
    // because that try is still running.
    EXPECT_TRUE(events.retryIfOpenFailed());
    // A try is under way: a second DCD starts no second thread.
    EXPECT_FALSE(events.retryIfOpenFailed());
    ASSERT_TRUE(waitUntil([&] { return events.registered(); }));
    EXPECT_FALSE(events.driverOpenFailed());
    deliver("10");
    // Event 10 becomes command 1, as in the first test, which shows that the retried registration
    // delivers events. The PanelShown note sent earlier left no command behind.
    EXPECT_TRUE(waitUntil([&] { return recorded() == std::vector<int>{1}; }));
}

TEST_F(FpanelDriverEvents, AnUnknownModelHasNoDeviceToOpen) {
    ASSERT_NO_FATAL_FAILURE(startDriver());
    // An empty device name fails to open even though the driver is serving.
    DriverEventThread events("", recordingRoutines());
    ASSERT_TRUE(events.start());
    EXPECT_TRUE(waitUntil([&] { return events.driverOpenFailed(); }));
}

TEST_F(FpanelDriverEvents, ARefusedRegistrationEndsTheThreadWithoutRetries) {
    // The driver is started so that it refuses the panel's registration.
    ASSERT_NO_FATAL_FAILURE(startDriver({"--refuse", "panel"}));
    DriverEventThread events(kPanelDevice, recordingRoutines());
    ASSERT_TRUE(events.start());
    EXPECT_TRUE(logged("0x00220193 register-panel XQBXMODM"));
    deliver("10");
    // After stop, a refused registration counts neither as registered nor as an open failure. The
    // event delivered before stop reached no routine.
    events.stop();
    EXPECT_FALSE(events.driverOpenFailed());
    EXPECT_FALSE(events.registered());
    EXPECT_TRUE(recorded().empty());
    EXPECT_EQ(registrations, 0);
}

TEST_F(FpanelDriverEvents, ADriverThatGoesAwayIsTriedAgainOnTheNextDcd) {
    ASSERT_NO_FATAL_FAILURE(startDriver());
    DriverEventThread events(kPanelDevice, recordingRoutines());
    ASSERT_TRUE(events.start());
    ASSERT_TRUE(waitUntil([&] { return events.registered(); }));
    // Stopping the driver under a registered thread makes the thread lose its device and set the
    // open-failed flag, with registered() false again.
    ASSERT_NO_FATAL_FAILURE(stopDriver());
    EXPECT_TRUE(waitUntil([&] { return events.driverOpenFailed(); }));
    EXPECT_FALSE(events.registered());
    ASSERT_NO_FATAL_FAILURE(startDriver());
    EXPECT_TRUE(events.retryIfOpenFailed());
    EXPECT_TRUE(waitUntil([&] { return events.registered(); }));
}

TEST_F(FpanelDriverEvents, StoppingEndsTheWaitAndNoTryFollows) {
    ASSERT_NO_FATAL_FAILURE(startDriver());
    DriverEventThread events(kPanelDevice, recordingRoutines());
    ASSERT_TRUE(events.start());
    ASSERT_TRUE(waitUntil([&] { return events.registered(); }));
    events.stop();
    EXPECT_FALSE(events.registered());
    EXPECT_FALSE(events.driverOpenFailed());
    // Once stopped, start() refuses, so the same object cannot be started a second time.
    EXPECT_FALSE(events.start());
}

} // namespace
} // namespace lumitra::fpanel
