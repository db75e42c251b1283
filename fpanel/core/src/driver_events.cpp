/*
 * Runs the panel's driver wait on worker threads: start spawns a worker that opens the device,
 * registers the routine and waits, and the routine turns each event code into a panel command or
 * the end request. device_, stopping_ and workers_ are shared under the mutex, and openFailed_ is
 * atomic. stop sets stopping_, after which start refuses, and joins every worker.
 */
#include "lumitra/fpanel/driver_events.h"

#include "lumitra/driver/driver_device.h"
#include "lumitra/facts/windows.h"
#include "lumitra/platform/process.h"

#include <cstdio>
#include <span>
#include <system_error>

namespace lumitra::fpanel {

namespace {

// Notes about the driver are for the developer only: they go to the
// debugger output, never to the trace file.
void driverNote(const char* text) { platform::debugOutput(text); }

} // namespace

DriverEventThread::DriverEventThread(std::string deviceName, Routines routines)
    : deviceName_(std::move(deviceName)), routines_(std::move(routines)) {}

DriverEventThread::~DriverEventThread() { stop(); }

bool DriverEventThread::start() {
    std::lock_guard lock(mutex_);
    if (stopping_)
        return false;
    // Earlier tries whose run has returned are joined here, so the list does not grow with each
    // retry.
    reapEndedWorkers();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    try {
        workers_.push_back({std::thread([this, ended] {
                                run();
                                *ended = true;
                            }),
                            ended});
    } catch (const std::system_error&) {
        driverNote("Cannot create hMxth!");
        return false;
    }
    return true;
}

void DriverEventThread::reapEndedWorkers() {
    std::erase_if(workers_, [](Worker& worker) {
        if (!*worker.ended)
            return false;
        worker.thread.join();
        return true;
    });
}

// The exchange lets only one caller claim a failed open, so a burst of DCD commands starts a
// single try; a failed start puts the flag back.
bool DriverEventThread::retryIfOpenFailed() {
    if (!openFailed_.exchange(false))
        return false;
    if (start())
        return true;
    openFailed_ = true;
    return false;
}

bool DriverEventThread::registered() const {
    std::lock_guard lock(mutex_);
    return device_ != nullptr;
}

void DriverEventThread::send(driver::DriverControl control) {
    std::shared_ptr<driver::DriverDevice> device;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock so the device stays alive through the send even if run resets
        // device_ meanwhile.
        device = device_;
    }
    if (device)
        device->send(control);
}

void DriverEventThread::stop() {
    std::vector<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (device_)
            device_->stopWaiting();
        // Joining happens outside the lock, since a worker takes the same lock on its way out.
        workers.swap(workers_);
    }
    for (Worker& worker : workers)
        if (worker.thread.joinable())
            worker.thread.join();
}

void DriverEventThread::run() {
    // Stays BadName when the name is empty and open is never called.
    platform::DeviceError error = platform::DeviceError::BadName;
    std::shared_ptr<driver::DriverDevice> device =
        deviceName_.empty() ? nullptr : driver::DriverDevice::open(deviceName_, &error);
    if (!device) {
        char note[80];
        std::snprintf(note, sizeof note, "Cannot load VxD, error=%08lx\n", static_cast<unsigned long>(error));
        driverNote(note);
        openFailed_ = true;
        return;
    }
    if (!device->registerPanel([this](std::span<const uint8_t> block) { routine(driver::eventCodeOf(block)); })) {
        driverNote("Failed to register APC\n");
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Checked under the lock, so either stop sees device_ and ends its wait, or the worker
        // sees stopping_ and leaves.
        if (stopping_)
            return;
        device_ = device;
    }
    if (routines_.registered)
        routines_.registered();
    // Waits again after each wake until the device reports Closed or stop was asked.
    while (!stopping_ && device->waitForEvents() != platform::WaitEnd::Closed) {
    }
    {
        std::lock_guard lock(mutex_);
        device_.reset();
    }
    // The driver went away: the next DCD tries again.
    if (!stopping_)
        openFailed_ = true;
}

void DriverEventThread::routine(uint32_t eventCode) {
    char note[48];
    std::snprintf(note, sizeof note, "Apc: parm[0]=0x%x\n", eventCode);
    driverNote(note);
    if (eventCode == kStopPanelEvent) {
        driverNote("DBGM_TERMINATE");
        if (routines_.endPanel)
            routines_.endPanel();
        return;
    }
    if (auto command = facts::panel_command::forLineEvent(eventCode); command && routines_.sendCommand)
        routines_.sendCommand(*command);
}

} // namespace lumitra::fpanel
