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
    std::mutex deviceMutex_;  // the console's close may come from another thread
    std::unique_ptr<driver::DriverDevice> device_;
    bool stopRequested_ = false;
};

} // namespace lumitra::qbxbacp
