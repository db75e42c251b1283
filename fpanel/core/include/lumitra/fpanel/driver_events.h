#pragma once
// The panel's driver event thread.
//
// The thread opens the panel's driver device, registers the panel's
// `EventRoutine` and waits alertably; the driver runs the routine in that
// thread for every line event. The routine only hands lamp commands to the
// panel window (which changes all state on its own thread) and asks the
// panel to end on event 101.
//
// When the device cannot be opened (driver not loaded, or no device because
// the model is not known) the driver-open-failed flag is set and the thread
// ends; the next DCD command starts a new try. A try clears the flag while
// it runs, so DCD commands arriving meanwhile start no further threads. A
// driver that goes away later counts the same as one that could not be
// opened. A refused registration just ends the thread.

#include "lumitra/driver/driver_control.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumitra::driver {
class DriverDevice;
}

namespace lumitra::fpanel {

class DriverEventThread {
public:
    struct Routines {
        // Hands a lamp command to the panel window and waits until it has
        // been handled (or the send gave up).
        std::function<void(int commandId)> sendCommand;
        // Event 101: the panel ends with exit code 0.
        std::function<void()> endPanel;
        // The routine has just been registered (the driver may want to hear
        // whether the panel is in view). Runs on the event thread.
        std::function<void()> registered;
    };

    DriverEventThread(std::string deviceName, Routines routines);
    // Stops the wait and joins every thread it started.
    ~DriverEventThread();
    DriverEventThread(const DriverEventThread&) = delete;
    DriverEventThread& operator=(const DriverEventThread&) = delete;

    // Starts the thread. False when no thread could be created.
    bool start();
    // Starts a new try when the driver could not be opened; true when it did.
    bool retryIfOpenFailed();

    bool driverOpenFailed() const { return openFailed_; }
    // Whether the panel's routine is registered with the driver now.
    bool registered() const;

    // The panel's shown and hidden notes; nothing is sent while no device is
    // open. Any thread.
    void send(driver::DriverControl control);

    // Ends the wait and joins the threads (also done by the destructor).
    // A routine may be waiting in sendCommand for the thread that calls
    // this: release such sends first, or the two wait for each other.
    void stop();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    void run();
    void routine(uint32_t eventCode);
    // Joins the threads of earlier tries that have ended; under the lock.
    void reapEndedWorkers();

    std::string deviceName_;
    Routines routines_;
    std::atomic<bool> openFailed_{false};
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::shared_ptr<driver::DriverDevice> device_;  // while registered
    std::vector<Worker> workers_;
};

// The panel's routine sends the lamp command of a line event
// (facts::panel_command::forLineEvent) and ignores the other events but this
// one, which ends it.
inline constexpr uint32_t kStopPanelEvent = 101;

} // namespace lumitra::fpanel
