// The server side of a device: the stand-in for a driver, serving device
// names to clients from one thread.

#include "lumitra/platform/device.h"

#include "device_protocol.h"
#include "local_socket.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/process.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <map>
#include <mutex>

namespace lumitra::platform {

using namespace device_protocol;

namespace {

// Events a client may leave unread before the server gives up on it.
constexpr size_t kMaxUnsentMessages = 65536;
// Messages read from one client before the others get their turn.
constexpr int kMessagesPerTurn = 64;

} // namespace

// Apart from posted, postedMutex, stopRequested and wake, these fields are used only by the thread
// in runUntil. post and stop are how other threads reach it.
struct DeviceHost::State {
    struct Listener {
        FileDescriptor socket;
        std::string device;
    };
    struct Connection {
        FileDescriptor socket;
        std::string device;
        std::deque<std::vector<uint8_t>> unsent;
        // Set when the client hangs up, breaks the protocol or overflows. The entry stays in the
        // map until removeDeadConnections runs at the end of the loop pass.
        bool dead = false;
    };

    // deviceSocketName with an empty name gives the shared prefix, and serve appends each device
    // name to it.
    State(Handler& h, const Environment& environment) : handler(h), socketPrefix(deviceSocketName(environment, "")) {}

    Handler& handler;
    std::string socketPrefix;  // the socket name of a device without its name
    FileDescriptor wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    std::atomic<bool> stopRequested{false};
    std::vector<Listener> listeners;
    std::map<ConnectionId, Connection> connections;
    ConnectionId nextConnection = 1;
    std::mutex postedMutex;
    std::vector<std::function<void()>> posted;

    // Sends what the connection has queued, as far as its socket takes it.
    void flush(Connection& connection) {
        while (!connection.dead && !connection.unsent.empty()) {
            SendResult result = sendPacket(connection.socket.get(), connection.unsent.front(), false);
            // The socket is full. The rest waits, in order, until runUntil sees POLLOUT for this
            // client.
            if (result == SendResult::WouldBlock)
                return;
            if (result == SendResult::Closed)
                connection.dead = true;
            else
                connection.unsent.pop_front();
        }
    }

    bool enqueue(Connection& connection, std::vector<uint8_t> message) {
        if (connection.dead)
            return false;
        // Example: with 65536 messages already queued, the next one marks the client dead instead
        // of being added.
        if (connection.unsent.size() >= kMaxUnsentMessages) {
            // A client that reads nothing for this long is stuck; let it go
            // rather than grow without bound.
            debugOutput("device " + connection.device + ": client stopped reading; closing it\n");
            connection.dead = true;
            return false;
        }
        connection.unsent.push_back(std::move(message));
        flush(connection);
        return !connection.dead;
    }

    void runPosted() {
        std::vector<std::function<void()>> work;
        {
            std::lock_guard lock(postedMutex);
            // Swapping the list out lets the functions run without the mutex, so they may call
            // post again. Work posted that way runs after the next wake.
            work.swap(posted);
        }
        for (auto& function : work)
            function();
    }

    void acceptClients(const Listener& listener) {
        for (;;) {
            // The listener is non-blocking, so the loop ends once accept4 fails, for instance when
            // no connection is waiting.
            FileDescriptor client(::accept4(listener.socket.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (!client.valid())
                return;
            // A client of another user is closed when client goes out of scope at the continue.
            if (!local_socket::peerIsSameUser(client.get())) {
                debugOutput("device " + listener.device + ": refused a client of another user\n");
                continue;
            }
            Connection connection;
            connection.socket = std::move(client);
            connection.device = listener.device;
            connections.emplace(nextConnection++, std::move(connection));
        }
    }

    void readControls(ConnectionId id) {
        // After kMessagesPerTurn messages the client yields. Its socket stays readable, so the
        // next poll returns at once and other clients get served in between.
        for (int turn = 0; turn < kMessagesPerTurn; ++turn) {
            auto found = connections.find(id);
            if (found == connections.end() || found->second.dead)
                return;
            Message message;
            switch (receiveMessage(found->second.socket.get(), message)) {
            case ReceiveResult::Nothing:
                return;
            case ReceiveResult::Closed:
                found->second.dead = true;
                return;
            case ReceiveResult::Malformed:
                debugOutput("device " + found->second.device + ": malformed control; closing the client\n");
                found->second.dead = true;
                return;
            case ReceiveResult::Message:
                break;
            }
            // A client may send only controls; anything else ends its connection.
            if (message.kind != MessageKind::Control) {
                found->second.dead = true;
                return;
            }
            std::string device = found->second.device;
            uint32_t result = handler.control({device, id, message.second, message.payload});
            // The handler may have queued events or lost the client meanwhile.
            found = connections.find(id);
            // The answer carries the request id and the handler's result. enqueue refuses it if
            // the client is already dead.
            if (found != connections.end())
                enqueue(found->second, encode(MessageKind::Answer, message.first, result, {}));
        }
    }

    void removeDeadConnections() {
        for (auto it = connections.begin(); it != connections.end();) {
            if (it->second.dead) {
                ConnectionId id = it->first;
                // The entry is erased before the handler is told, so queueEvent for that id
                // already returns false inside disconnected.
                it = connections.erase(it);
                handler.disconnected(id);
            } else {
                ++it;
            }
        }
    }
};

DeviceHost::DeviceHost(Handler& handler) : DeviceHost(handler, Environment::current()) {}

DeviceHost::DeviceHost(Handler& handler, const Environment& environment)
    : state_(std::make_unique<State>(handler, environment)) {}

DeviceHost::~DeviceHost() = default;

DeviceError DeviceHost::serve(std::string_view deviceName) {
    // A device path or a plain name is accepted. A plain name is uppercased, so "com1" serves
    // "COM1".
    std::optional<std::string> name = deviceNameOf(deviceName);
    if (!name)
        name = plainDeviceName(deviceName);
    if (!name)
        return DeviceError::BadName;
    if (!state_->wake.valid())
        return DeviceError::Failed;
    FileDescriptor listener(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listener.valid())
        return DeviceError::Failed;
    local_socket::AbstractAddress address = local_socket::abstractAddress(state_->socketPrefix + *name);
    // EADDRINUSE means another server already holds this device's abstract name.
    if (::bind(listener.get(), address.get(), address.length) != 0)
        return errno == EADDRINUSE ? DeviceError::InUse : DeviceError::Failed;
    if (::listen(listener.get(), 64) != 0)
        return DeviceError::Failed;
    state_->listeners.push_back({std::move(listener), *name});
    return DeviceError::None;
}

bool DeviceHost::queueEvent(ConnectionId connection, uint32_t routine, std::span<const uint8_t> argument) {
    auto found = state_->connections.find(connection);
    // An unknown or removed connection, or an argument over kMaxDevicePayload, queues nothing.
    // connections has no lock, so this call belongs on the thread running runUntil, for example
    // inside a handler call or posted work.
    if (found == state_->connections.end() || argument.size() > kMaxDevicePayload)
        return false;
    return state_->enqueue(found->second, encode(MessageKind::Event, routine, 0, argument));
}

void DeviceHost::post(std::function<void()> work) {
    {
        std::lock_guard lock(state_->postedMutex);
        state_->posted.push_back(std::move(work));
    }
    // The wake ends a poll that may have no deadline, so the work runs without waiting for client
    // traffic.
    signalWake(state_->wake.get());
}

void DeviceHost::run(Milliseconds timeout) {
    runUntil(deadlineAfter(timeout));
}

void DeviceHost::run() {
    runUntil(Deadline::max());
}

void DeviceHost::stop() {
    // Only async-signal-safe operations: an atomic store and a write().
    state_->stopRequested.store(true);
    signalWake(state_->wake.get());
}

void DeviceHost::runUntil(Deadline deadline) {
    State& s = *state_;
    while (!s.stopRequested.load()) {
        // The poll set is rebuilt on each pass because listeners and connections change. The wake
        // is at index 0, then the listeners, then the connections; with 2 listeners the first
        // connection is at index 3.
        std::vector<pollfd> fds{{s.wake.get(), POLLIN, 0}};
        for (const auto& listener : s.listeners)
            fds.push_back({listener.socket.get(), POLLIN, 0});
        std::vector<ConnectionId> ids;
        for (const auto& [id, connection] : s.connections) {
            // POLLOUT is requested only while messages wait, because an idle writable socket would
            // end every poll at once.
            short events = POLLIN | (connection.unsent.empty() ? 0 : POLLOUT);
            fds.push_back({connection.socket.get(), events, 0});
            ids.push_back(id);
        }
        if (deadline != Deadline::max() && SteadyClock::now() >= deadline)
            break;
        int ready = ::poll(fds.data(), fds.size(), pollTimeout(deadline));
        if (ready < 0 && errno != EINTR) {
            debugOutput("device host: poll failed\n");
            break;
        }
        // A timeout or an interrupted poll starts a new pass, which rechecks the stop flag and the
        // deadline.
        if (ready <= 0)
            continue;
        if (fds[0].revents) {
            drainWake(s.wake.get());
            s.runPosted();
        }
        for (size_t i = 0; i < s.listeners.size(); ++i)
            if (fds[1 + i].revents)
                s.acceptClients(s.listeners[i]);
        size_t firstConnection = 1 + s.listeners.size();
        for (size_t i = 0; i < ids.size(); ++i) {
            short revents = fds[firstConnection + i].revents;
            auto found = s.connections.find(ids[i]);
            if (!revents || found == s.connections.end())
                continue;
            if (revents & POLLOUT)
                s.flush(found->second);
            // Hang-ups and errors go through readControls, where receiveMessage reports Closed or
            // a bad packet and the client is marked dead.
            if (revents & (POLLIN | POLLHUP | POLLERR))
                s.readControls(ids[i]);
        }
        // Removal waits until every client has been served, so this pass's ids and indexes stay
        // valid.
        s.removeDeadConnections();
    }
    // The flag is cleared so a later run is not stopped at once.
    s.stopRequested.store(false);
}

} // namespace lumitra::platform
