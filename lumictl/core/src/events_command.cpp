/*
 * Follows the terminal driver's events and prints each one with the time of day and the panel's
 * lamp state. events finds the driver device name for the model, installs SIGINT and SIGTERM
 * handlers through StopSignals, opens the device and registers a callback that queues event codes.
 * The loop waits in 200 ms slices, hands queued codes to LampWatch, which drives an fpanel
 * PanelState and arms or clears a 10 s activity timer, and then ticks that timer. It ends on a
 * signal, after count events, on the stop-panel event, or when the driver closes the device.
 */
#include "lumitra/lumictl/events_command.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <deque>
#include <ostream>

#include "lumitra/driver/driver_device.h"
#include "lumitra/facts/windows.h"
#include "lumitra/driver/driver_event.h"
#include "lumitra/fpanel/driver_events.h"
#include "lumitra/fpanel/panel_state.h"
#include "lumitra/lumictl/exit_status.h"
#include "lumitra/lumictl/terminal_port.h"

namespace lumitra::lumictl {

namespace {

using Clock = std::chrono::steady_clock;

// Set only by onStop and read by the events loop; StopSignals clears it before installing the
// handler.
std::atomic<bool> stopAsked{false};
extern "C" void onStop(int) { stopAsked = true; }

// How often the wait looks at the activity timer and at a stop request.
constexpr std::chrono::milliseconds kLook{200};
// The panel's activity timer.
constexpr std::chrono::milliseconds kActivityPeriod{10000};

// Local time as hh:mm:ss.mmm; the milliseconds are the epoch milliseconds modulo 1000, so a time
// ending in 123456 ms shows .456.
std::string timeOfDay() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return text;
}

// Unknown codes are shown by number, so 77 prints as "event-77".
std::string eventName(uint32_t code) {
    if (auto event = driver::driverEventOf(code))
        return driver::toString(*event);
    return "event-" + std::to_string(code);
}

// Owns the panel state and the due time of the activity timer; take and tick are both called from
// the events loop, one after the other.
class LampWatch {
public:
    explicit LampWatch(Output output) : output_(output) {}

    // Takes one event; false when the panel is asked to stop.
    bool take(uint32_t code) {
        // The stop event is printed with the current lamps and ends the loop; it does not go
        // through the lamp commands.
        if (code == fpanel::kStopPanelEvent) {
            print(eventName(code));
            return false;
        }
        // Only line events that map to a lamp command change the panel state; other events are
        // just printed.
        if (auto command = facts::panel_command::forLineEvent(code))
            if (auto lamp = fpanel::lampCommandOf(*command)) {
                const fpanel::LampEffects effects = fpanel::handleLampCommand(state_, *lamp);
                // Starting re-arms the timer 10 s from now, even if it was already running;
                // killing it stops tick from firing.
                if (effects.startActivityTimer)
                    timerDue_ = Clock::now() + kActivityPeriod;
                if (effects.killActivityTimer)
                    timerDue_.reset();
            }
        print(eventName(code));
        return true;
    }

    // Fires at most once per call. The next due time is counted from the old one, not from now, so
    // after a 25 s gap the next tick fires again at once.
    void tick() {
        if (!timerDue_ || Clock::now() < *timerDue_)
            return;
        *timerDue_ += kActivityPeriod;
        const fpanel::LedState before = state_.ledState;
        fpanel::handleActivityTick(state_);
        // A timer tick that leaves the LEDs unchanged prints nothing.
        if (state_.ledState != before)
            print("timer");
    }

private:
    // Every line ends with std::endl, so each event is flushed as soon as it is printed.
    void print(const std::string& what) {
        output_.out << timeOfDay() << " " << what << " " << fpanel::lampNames(state_.ledState) << std::endl;
    }

    Output output_;
    fpanel::PanelState state_;
    std::optional<Clock::time_point> timerDue_;
};

// Installs onStop for SIGINT and SIGTERM for the object's lifetime and restores the earlier
// handlers on destruction; it is not copyable, so each earlier handler is restored exactly once.
class StopSignals {
public:
    StopSignals() {
        stopAsked = false;
        struct sigaction action {};
        action.sa_handler = onStop;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previousInterrupt_);
        sigaction(SIGTERM, &action, &previousTerminate_);
    }
    ~StopSignals() {
        sigaction(SIGINT, &previousInterrupt_, nullptr);
        sigaction(SIGTERM, &previousTerminate_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction previousInterrupt_ {};
    struct sigaction previousTerminate_ {};
};

} // namespace

// Without count the loop runs until a signal, a stop event or a closed device; with count it ends
// after that many events.
int events(std::optional<int> count, Output output) {
    auto port = lookUpModel();
    // A missing port and a model with no driver device name get the same message.
    auto deviceName = port ? driver::driverDeviceNameFor(port->modelCode) : std::nullopt;
    if (!deviceName) {
        output.err << "lumictl: no terminal is installed (\"Connected TA\" names no known model)\n";
        return kExitUnavailable;
    }
    // Set up before the device is opened, so a signal during the rest of the run sets stopAsked
    // instead of taking the process's earlier action.
    StopSignals signals;
    auto device = driver::DriverDevice::open(*deviceName);
    if (!device) {
        output.err << "lumictl: the terminal's driver does not serve " << *deviceName << "\n";
        return kExitUnavailable;
    }
    std::deque<uint32_t> received;
    // The callback appends each block's event code to received, which the loop below drains in
    // arrival order.
    if (!device->registerPanel([&](std::span<const uint8_t> block) { received.push_back(driver::eventCodeOf(block)); })) {
        output.err << "lumictl: the driver refused the registration on " << *deviceName << "\n";
        return kExitUnavailable;
    }
    output.err << "lumictl: following " << *deviceName << "\n";

    LampWatch watch(output);
    int taken = 0;
    // stopAsked is checked once per wait, so a signal takes effect within about kLook.
    while (!stopAsked && (!count || taken < *count)) {
        const platform::WaitEnd end = device->waitForEvents(kLook);
        // The count check here can stop in the middle of the queue, leaving later codes unprinted.
        while (!received.empty() && (!count || taken < *count)) {
            const uint32_t code = received.front();
            received.pop_front();
            ++taken;
            if (!watch.take(code))
                return kExitOk;
        }
        // Codes queued before the device closed are printed before the close is reported.
        if (end == platform::WaitEnd::Closed) {
            output.err << "lumictl: the driver closed " << *deviceName << "\n";
            return kExitUnavailable;
        }
        // Runs after every wait, so the activity timer is checked at least once per kLook.
        watch.tick();
    }
    return kExitOk;
}

} // namespace lumitra::lumictl
