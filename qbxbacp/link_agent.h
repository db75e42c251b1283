#pragma once
// The link agent: registers with the virtual modem driver and, in its one
// thread, carries out every event the driver delivers inside its alertable
// wait: lamp events go on to the panel, call-waiting events to the notifier,
// and requests to drop or add the second B channel to the dial-up
// connection's status window, answered with a reply to the driver.

#include "channel_switch.h"

#include "lumitra/driver/driver_device.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace lumitra::qbxbacp {

// Exit statuses.
inline constexpr int kExitStopped = 0;   // driver event 3, or the console was closed
inline constexpr int kExitNoDriver = 1;  // the driver is missing, refused the registration, or went away

// Stopping the agent. The console's close handler runs on another thread and
// may still be finishing after `run` has returned, so it shares this switch
// rather than the agent, and `run` takes the device out of the switch before
// the device can go.
class StopSwitch {
public:
    // Lets a stop request release the device's wait; true when a stop came
    // before the device was there.
    bool attach(driver::DriverDevice* device);
    void detach();
    void request();

private:
    std::mutex mutex_;
    driver::DriverDevice* device_ = nullptr;
    bool requested_ = false;
};

class LinkAgent {
public:
    // Runs until the driver stops the agent; returns the exit status.
    int run();

    // What the agent does with one event; the `EventRoutine`.
    void handleEvent(uint32_t eventCode);

private:
    void switchAndReply(ChannelRequest request);
    void stop();

    SteadyClock clock_;
    std::unique_ptr<driver::DriverDevice> device_;
    std::shared_ptr<StopSwitch> stopSwitch_ = std::make_shared<StopSwitch>();
};

} // namespace lumitra::qbxbacp
