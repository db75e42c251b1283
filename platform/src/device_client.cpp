// The client side of a device: a handle that sends controls and runs the
// routines of the events its server queues.

#include "lumitra/platform/device.h"

#include "device_protocol.h"
#include "local_socket.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/process.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>

namespace lumitra::platform {

using namespace device_protocol;

namespace {

// The reason is written only when the caller passed somewhere to put it.
void setError(DeviceError* target, DeviceError error) {
    if (target)
        *target = error;
}

} // namespace

// Every thread using the device shares this state. The mutex guards all fields except name, socket
// and wake, which open sets before the Device exists.
struct Device::State {
    std::string name;
    FileDescriptor socket;
    FileDescriptor wake;  // eventfd that ends a poll when the wait is stopped

    mutable std::mutex mutex;
    std::condition_variable changed;
    // One thread at a time reads the socket; the others wait on `changed` for
    // what it hands them.
    bool reading = false;
    // Once true it stays true. It is set when the server hangs up or a send fails, and every later
    // control or wait then ends with Closed.
    bool closed = false;
    bool stopRequested = false;
    uint32_t nextRequest = 1;
    uint32_t nextRoutine = 1;
    std::set<uint32_t> pending;            // controls waiting for their answer
    std::map<uint32_t, uint32_t> answers;  // answers not yet taken, by request id
    struct QueuedEvent {
        uint32_t routine;
        std::vector<uint8_t> argument;
    };
    std::deque<QueuedEvent> events;
    std::map<uint32_t, DeviceRoutine> routines;

    // With no deadline the wait has no time limit. It may also return spuriously or on timeout, so
    // every caller loops and rechecks its state and the clock.
    void waitForChange(std::unique_lock<std::mutex>& lock, Deadline deadline) {
        if (deadline == Deadline::max())
            changed.wait(lock);
        else
            changed.wait_until(lock, deadline);
    }

    // Reads at most one message, waiting for it until the deadline, and files
    // it. Called with the lock held and nobody else reading.
    void readOnce(std::unique_lock<std::mutex>& lock, Deadline deadline) {
        reading = true;
        // The lock is released for the poll so other threads can start controls, take answers and
        // run events while this one blocks.
        lock.unlock();
        Message message;
        ReceiveResult result = ReceiveResult::Nothing;
        // The wake eventfd is polled beside the socket so stopWaiting can end a poll that would
        // otherwise sleep until the deadline.
        pollfd fds[2] = {{socket.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
        int ready = ::poll(fds, 2, pollTimeout(deadline));
        // Emptying the counter keeps the eventfd from staying readable and ending every later poll
        // at once.
        if (ready > 0 && fds[1].revents)
            drainWake(wake.get());
        if (ready > 0 && fds[0].revents)
            result = receiveMessage(socket.get(), message);
        lock.lock();
        // Clearing reading and waking everyone lets another thread take over the socket or find
        // the answer or event just filed.
        reading = false;
        file(result, std::move(message));
        changed.notify_all();
    }

    void file(ReceiveResult result, Message message) {
        switch (result) {
        case ReceiveResult::Nothing:
            return;
        case ReceiveResult::Closed:
            closed = true;
            return;
        case ReceiveResult::Malformed:
            debugOutput("device " + name + ": ignoring a malformed message\n");
            return;
        case ReceiveResult::Message:
            break;
        }
        // Answers are kept only for ids still pending. An answer arriving after its caller gave
        // up, and finish removed the id, is dropped, so answers cannot pile up.
        if (message.kind == MessageKind::Answer && pending.count(message.first))
            answers[message.first] = message.second;
        else if (message.kind == MessageKind::Event)
            events.push_back({message.first, std::move(message.payload)});
    }
};

Device::Device(std::unique_ptr<State> state) : state_(std::move(state)) {}
Device::~Device() = default;

std::unique_ptr<Device> Device::open(std::string_view path, DeviceError* error) {
    return open(path, Environment::current(), error);
}

std::unique_ptr<Device> Device::open(std::string_view path, const Environment& environment, DeviceError* error) {
    std::optional<std::string> name = deviceNameOf(path);
    if (!name) {
        setError(error, DeviceError::BadName);
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->name = *name;
    // A sequenced-packet socket keeps message boundaries, so each receive yields exactly one
    // message.
    state->socket = FileDescriptor(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    state->wake = FileDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!state->socket.valid() || !state->wake.valid()) {
        setError(error, DeviceError::Failed);
        return nullptr;
    }
    local_socket::AbstractAddress address = local_socket::abstractAddress(deviceSocketName(environment, *name));
    int connected;
    do {
        connected = ::connect(state->socket.get(), address.get(), address.length);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        // A refused or missing name means nothing serves this device. On any early return the
        // descriptors close along with the discarded state.
        setError(error, errno == ECONNREFUSED || errno == ENOENT ? DeviceError::NotFound : DeviceError::Failed);
        return nullptr;
    }
    // A server run by another user is refused even though the connect succeeded.
    if (!local_socket::peerIsSameUser(state->socket.get())) {
        setError(error, DeviceError::AccessDenied);
        return nullptr;
    }
    setError(error, DeviceError::None);
    return std::unique_ptr<Device>(new Device(std::move(state)));
}

const std::string& Device::name() const {
    return state_->name;
}

uint32_t Device::addRoutine(DeviceRoutine routine) {
    std::lock_guard lock(state_->mutex);
    uint32_t number = state_->nextRoutine++;
    // After nextRoutine wraps, 0 is skipped, so 0 is never a routine number.
    if (number == 0)
        number = state_->nextRoutine++;
    state_->routines[number] = std::move(routine);
    return number;
}

ControlResult Device::ioControl(uint32_t code, std::span<const uint8_t> input, Milliseconds timeout) {
    State& s = *state_;
    Deadline deadline = deadlineAfter(timeout);
    // Oversized input is refused before a request id is used or anything is sent, and is reported
    // as Failed rather than Closed.
    if (input.size() > kMaxDevicePayload)
        return {DeviceError::Failed, 0};

    std::unique_lock lock(s.mutex);
    if (s.closed)
        return {DeviceError::Closed, 0};
    // The id enters pending before the send. Another thread reading the socket may receive the
    // answer before this one relocks, and file keeps answers only for pending ids.
    uint32_t request = s.nextRequest++;
    s.pending.insert(request);
    lock.unlock();
    SendResult sent = sendPacket(s.socket.get(), encode(MessageKind::Control, request, code, input), true);
    lock.lock();

    // On every exit this removes the pending id and any stored answer, so a late answer for this
    // id is neither stored nor left behind.
    auto finish = [&](ControlResult result) {
        s.pending.erase(request);
        s.answers.erase(request);
        return result;
    };
    if (sent != SendResult::Sent) {
        // A failed send closes the device for all threads, and sleeping waiters are woken to see
        // it.
        s.closed = true;
        s.changed.notify_all();
        return finish({DeviceError::Closed, 0});
    }
    // The answer is checked first, so one filed just before a close or the deadline is still
    // returned. With a timeout of 0, only an answer that arrived during the send succeeds.
    for (;;) {
        if (auto answer = s.answers.find(request); answer != s.answers.end())
            return finish({DeviceError::None, answer->second});
        if (s.closed)
            return finish({DeviceError::Closed, 0});
        if (SteadyClock::now() >= deadline)
            return finish({DeviceError::TimedOut, 0});
        // Only one thread polls the socket at a time; the rest sleep until readOnce notifies them,
        // then recheck.
        if (!s.reading)
            s.readOnce(lock, deadline);
        else
            s.waitForChange(lock, deadline);
    }
}

WaitEnd Device::waitAlertable(Milliseconds timeout) {
    return waitUntil(deadlineAfter(timeout));
}

WaitEnd Device::waitAlertable() {
    return waitUntil(Deadline::max());
}

WaitEnd Device::waitUntil(Deadline deadline) {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    for (;;) {
        // A stop request wins over queued events and is used up by the one wait it ends. A stop
        // made while nobody waits ends the next wait at once.
        if (s.stopRequested) {
            s.stopRequested = false;
            return WaitEnd::Stopped;
        }
        if (!s.events.empty()) {
            State::QueuedEvent event = std::move(s.events.front());
            s.events.pop_front();
            auto found = s.routines.find(event.routine);
            if (found == s.routines.end()) {
                debugOutput("device " + s.name + ": event for an unknown routine\n");
                continue;
            }
            // The routine is copied out of the map so it can run with the lock released. This lets
            // it call ioControl, addRoutine or stopWaiting on this device.
            DeviceRoutine routine = found->second;
            lock.unlock();
            routine(event.argument);
            lock.lock();
            continue;
        }
        // Closed is checked after the queue, so events received before the server hung up still
        // run.
        if (s.closed)
            return WaitEnd::Closed;
        if (SteadyClock::now() >= deadline)
            return WaitEnd::TimedOut;
        if (!s.reading)
            s.readOnce(lock, deadline);
        else
            s.waitForChange(lock, deadline);
    }
}

void Device::stopWaiting() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopRequested = true;
    }
    state_->changed.notify_all();
    // notify_all reaches threads sleeping in waitForChange; the eventfd reaches the thread blocked
    // in poll.
    signalWake(state_->wake.get());
}

bool Device::closed() const {
    std::lock_guard lock(state_->mutex);
    return state_->closed;
}

} // namespace lumitra::platform
