/*
 * Runs the link agent and routes driver events. `run` publishes the console, opens and registers
 * with the driver device, attaches it to the shared `StopSwitch`, and then waits; `handleEvent` is
 * called with each event code during that wait. A stop, whether from driver event 3 or a console
 * close, goes through the switch, which records it and releases the wait when a device is
 * attached.
 */
#include "link_agent.h"

#include "connected_dialog.h"
#include "console_title.h"
#include "message_box.h"
#include "window_commands.h"

#include "lumitra/driver/driver_event.h"
#include "lumitra/facts/windows.h"
#include "lumitra/platform/windows.h"

namespace lumitra::qbxbacp {

using driver::DriverControl;
using driver::DriverDevice;
using driver::DriverEvent;

bool StopSwitch::attach(driver::DriverDevice* device) {
    std::lock_guard lock(mutex_);
    device_ = device;
    return requested_;
}

void StopSwitch::detach() {
    std::lock_guard lock(mutex_);
    device_ = nullptr;
}

void StopSwitch::request() {
    std::lock_guard lock(mutex_);
    requested_ = true;
    if (device_)
        device_->stopWaiting();
}

int LinkAgent::run() {
    // The close handler captures the shared switch, not `this`, so a late close still finds the
    // switch alive.
    auto console = publishConsole(consoleTitleFor(connectedTa()), [stopSwitch = stopSwitch_] { stopSwitch->request(); });

    auto device = DriverDevice::open(driver::kAgentDeviceName);
    // On failure the console, already published, is withdrawn as `console` goes out of scope.
    if (!device || !device->registerAgent([this](uint32_t code) { handleEvent(code); }))
        return kExitNoDriver;
    device_ = std::move(device);
    struct DetachOnReturn {
        StopSwitch& stopSwitch;
        ~DetachOnReturn() { stopSwitch.detach(); }
    } detachOnReturn{*stopSwitch_};
    // A stop that came while the driver was being opened is honoured here instead of being lost.
    if (stopSwitch_->attach(device_.get()))
        return kExitStopped;
    for (;;) {
        switch (device_->waitForEvents()) {
        case platform::WaitEnd::Stopped:
            return kExitStopped;
        case platform::WaitEnd::Closed:
            return kExitNoDriver;
        // A timeout is no end: the loop waits again.
        case platform::WaitEnd::TimedOut:
            break;
        }
    }
}

void LinkAgent::stop() {
    stopSwitch_->request();
}

void LinkAgent::handleEvent(uint32_t eventCode) {
    std::optional<DriverEvent> event = driver::driverEventOf(eventCode);
    if (!event)
        return;
    // Codes with a panel command go only to the panel, before the switch, whatever event they are.
    if (std::optional<int> command = facts::panel_command::forLineEvent(eventCode)) {
        sendToWindow(facts::kPanelTitle, *command);
        return;
    }
    switch (*event) {
    case DriverEvent::ChannelDrop:
        switchAndReply(ChannelRequest::Drop);
        break;
    case DriverEvent::ChannelAdd:
        switchAndReply(ChannelRequest::Add);
        break;
    case DriverEvent::StopAgent:
        sendToWindow(facts::kNotifierTitle, facts::notifier_command::kEnd);
        stop();
        break;
    case DriverEvent::CallWaitingOn:
    case DriverEvent::CallWaitingOff: sendToWindow(facts::kNotifierTitle, facts::notifier_command::kToggle); break;
    default:
        break;  // the panel's own events
    }
}

void LinkAgent::switchAndReply(ChannelRequest request) {
    auto dialog = findConnectedDialog(
        [](const std::string& caption, const std::string& text) { showErrorBox(caption, text); });
    // With no dialog found the switch fails at once, so each request still gets exactly one reply.
    bool done = switchChannels(request, dialog.get(), clock_);
    if (request == ChannelRequest::Drop)
        device_->send(done ? DriverControl::ChannelDropDone : DriverControl::ChannelDropFailed);
    else
        device_->send(done ? DriverControl::ChannelAddDone : DriverControl::ChannelAddFailed);
}

} // namespace lumitra::qbxbacp
