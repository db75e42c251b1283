/*
 * Runs a device host inside the test process and records what it is sent. RecordingDevices is the
 * host's handler and owns it: start() runs host_.run() on thread_, and stop(), which the
 * destructor also calls, stops and joins that thread. For each request the host calls control(),
 * which records a ReceivedControl under mutex_, picks the answer from results_, runs the hook set
 * by onControl, and wakes awaitControls and awaitDisconnections through changed_. The tests call
 * serve() for each name and then start(), and use wordOf and bytesOf to pass 32-bit words as
 * little-endian bytes.
 */
#pragma once
// A device server inside the test process: a DeviceHost running on its own
// thread in a fresh temporary environment, recording every control it is
// sent and queueing events on request.

#include "process_test.h"

#include "lumitra/platform/device.h"
#include "lumitra/platform/environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace lumitra::testing {

using platform::DeviceHost;

// An owned copy of one request; input is copied into a vector so it stays readable after control()
// returns.
struct ReceivedControl {
    std::string device;
    DeviceHost::ConnectionId connection;
    uint32_t code;
    std::vector<uint8_t> input;
};

class RecordingDevices : public DeviceHost::Handler {
public:
    explicit RecordingDevices(const platform::Environment& environment) : host_(*this, environment) {}
    // Stopping first joins the host thread before any member is destroyed; destroying a joinable
    // std::thread would call std::terminate.
    ~RecordingDevices() override { stop(); }

    platform::DeviceError serve(std::string_view name) { return host_.serve(name); }
    void start() {
        thread_ = std::thread([this] { host_.run(); });
    }
    void stop() {
        host_.stop();
        // Calling stop() twice is harmless because after the first join the thread is no longer
        // joinable.
        if (thread_.joinable())
            thread_.join();
    }

    // The result answered to a control code (1 unless set).
    void answer(uint32_t code, uint32_t result) {
        std::lock_guard lock(mutex_);
        results_[code] = result;
    }
    // Runs in the host's thread with the control before it is answered.
    void onControl(std::function<void(const DeviceHost::Request&, DeviceHost&)> hook) {
        std::lock_guard lock(mutex_);
        hook_ = std::move(hook);
    }
    // Queues an event from the host's thread.
    void queueEvent(DeviceHost::ConnectionId connection, uint32_t routine, std::vector<uint8_t> argument) {
        // The call goes through host_.post, so the host's own queueEvent runs in the host's
        // thread, as a hook's calls do. argument is captured by value, so the vector lives until
        // the posted call runs.
        host_.post([this, connection, routine, argument] { host_.queueEvent(connection, routine, argument); });
    }

    std::vector<ReceivedControl> controls() {
        std::lock_guard lock(mutex_);
        // Returns a copy taken under the lock, so the caller can read it while the host thread
        // keeps appending.
        return controls_;
    }
    // Waits (at most 10 s) until `count` controls have come in.
    bool awaitControls(size_t count) {
        std::unique_lock lock(mutex_);
        // Returns false if the count is not reached within 10 s. A count of 0 returns true at
        // once.
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return controls_.size() >= count; });
    }
    bool awaitDisconnections(size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return disconnections_ >= count; });
    }

    uint32_t control(const DeviceHost::Request& request) override {
        std::function<void(const DeviceHost::Request&, DeviceHost&)> hook;
        uint32_t result = 1;
        {
            std::lock_guard lock(mutex_);
            controls_.push_back({request.device, request.connection, request.code,
                                 std::vector<uint8_t>(request.input.begin(), request.input.end())});
            if (auto found = results_.find(request.code); found != results_.end())
                result = found->second;
            // The hook is copied under the lock and called outside it, so it can call into host_
            // and the test thread can replace it without blocking this thread.
            hook = hook_;
        }
        // The hook runs before the result is returned, so events it queues are already queued when
        // the client receives its answer.
        if (hook)
            hook(request, host_);
        changed_.notify_all();
        return result;
    }
    void disconnected(DeviceHost::ConnectionId) override {
        {
            std::lock_guard lock(mutex_);
            ++disconnections_;
        }
        changed_.notify_all();
    }

private:
    DeviceHost host_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<ReceivedControl> controls_;
    // Per-code answers. A code with no entry is answered with 1.
    std::map<uint32_t, uint32_t> results_;
    std::function<void(const DeviceHost::Request&, DeviceHost&)> hook_;
    // Counts every disconnected() call and is never reset.
    size_t disconnections_ = 0;
};

// Little-endian, reading at most the first four bytes. For example, {0x11, 0x22} gives 0x2211, {1}
// gives 1 and an empty vector gives 0.
inline uint32_t wordOf(const std::vector<uint8_t>& bytes) {
    uint32_t word = 0;
    for (size_t i = 0; i < bytes.size() && i < 4; ++i)
        word |= uint32_t(bytes[i]) << (8 * i);
    return word;
}

// The inverse of wordOf: bytesOf(0x01020304) is {0x04, 0x03, 0x02, 0x01}, so wordOf(bytesOf(w)) ==
// w.
inline std::vector<uint8_t> bytesOf(uint32_t word) {
    return {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
            static_cast<uint8_t>(word >> 24)};
}

} // namespace lumitra::testing
