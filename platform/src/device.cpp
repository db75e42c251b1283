#include "lumitra/platform/device.h"

#include "lumitra/platform/environment.h"
#include "lumitra/platform/process.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace lumitra::platform {

namespace {

// ---- The messages between a device's clients and its server ----------------
//
// Every message is one packet: a 12-byte header (kind, three zero bytes, two
// little-endian 32-bit words) followed by the payload.
//   control: request id, control code; payload = input bytes   (client -> server)
//   answer:  request id, result                                 (server -> client)
//   event:   routine number, 0; payload = the routine's argument (server -> client)

enum class MessageKind : uint8_t { Control = 1, Answer = 2, Event = 3 };

constexpr size_t kHeaderSize = 12;
constexpr size_t kMaxMessage = kHeaderSize + kMaxDevicePayload;
// Events a client may leave unread before the server gives up on it.
constexpr size_t kMaxUnsentMessages = 65536;
// Messages read from one client before the others get their turn.
constexpr int kMessagesPerTurn = 64;

struct Message {
    MessageKind kind{};
    uint32_t first = 0;
    uint32_t second = 0;
    std::vector<uint8_t> payload;
};

void putWord(std::vector<uint8_t>& bytes, uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(word >> shift));
}

uint32_t wordAt(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

std::vector<uint8_t> encode(MessageKind kind, uint32_t first, uint32_t second, std::span<const uint8_t> payload) {
    std::vector<uint8_t> bytes{static_cast<uint8_t>(kind), 0, 0, 0};
    bytes.reserve(kHeaderSize + payload.size());
    putWord(bytes, first);
    putWord(bytes, second);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

std::optional<Message> decode(std::span<const uint8_t> bytes) {
    if (bytes.size() < kHeaderSize || bytes.size() > kMaxMessage)
        return std::nullopt;
    uint8_t kind = bytes[0];
    if (kind < 1 || kind > 3 || bytes[1] || bytes[2] || bytes[3])
        return std::nullopt;
    Message message;
    message.kind = static_cast<MessageKind>(kind);
    message.first = wordAt(bytes.data() + 4);
    message.second = wordAt(bytes.data() + 8);
    message.payload.assign(bytes.begin() + kHeaderSize, bytes.end());
    return message;
}

enum class ReceiveResult { Message, Nothing, Malformed, Closed };

// Reads one packet without blocking.
ReceiveResult receiveMessage(int fd, Message& message) {
    uint8_t buffer[kMaxMessage + 1];
    ssize_t got;
    do {
        got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    if (got == 0)
        return ReceiveResult::Closed;
    if (got < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? ReceiveResult::Nothing : ReceiveResult::Closed;
    std::optional<Message> decoded = decode({buffer, static_cast<size_t>(got)});
    if (!decoded)
        return ReceiveResult::Malformed;
    message = std::move(*decoded);
    return ReceiveResult::Message;
}

enum class SendResult { Sent, WouldBlock, Closed };

SendResult sendPacket(int fd, const std::vector<uint8_t>& bytes, bool blocking) {
    int flags = MSG_NOSIGNAL | (blocking ? 0 : MSG_DONTWAIT);
    ssize_t sent;
    do {
        sent = ::send(fd, bytes.data(), bytes.size(), flags);
    } while (sent < 0 && errno == EINTR);
    if (sent >= 0)
        return SendResult::Sent;
    return errno == EAGAIN || errno == EWOULDBLOCK ? SendResult::WouldBlock : SendResult::Closed;
}

// ---- Sockets ----------------------------------------------------------------

bool isDeviceNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

std::optional<std::string> plainDeviceName(std::string_view name) {
    if (name.empty() || name.size() > 64)
        return std::nullopt;
    std::string upper;
    for (char c : name) {
        if (!isDeviceNameCharacter(c))
            return std::nullopt;
        upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return upper;
}

// The address of an abstract socket: a zero byte, then the name (no
// terminating zero; the length says where it ends).
socklen_t abstractAddress(std::string_view name, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    size_t length = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), length);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

bool peerIsSameUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid();
}

// Milliseconds for poll(): -1 without a deadline, never negative otherwise.
int pollTimeout(Deadline deadline) {
    if (deadline == Deadline::max())
        return -1;
    auto left = timeLeft(deadline).count();
    return static_cast<int>(std::min<decltype(left)>(left, INT_MAX));
}

void drainWake(int fd) {
    uint64_t count;
    while (::read(fd, &count, sizeof count) > 0) {
    }
}

void signalWake(int fd) {
    uint64_t one = 1;
    ssize_t written = ::write(fd, &one, sizeof one);
    (void)written;  // a full counter already wakes the waiter
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

void setError(DeviceError* target, DeviceError error) {
    if (target)
        *target = error;
}

} // namespace

const char* toString(DeviceError error) {
    switch (error) {
    case DeviceError::None: return "no error";
    case DeviceError::BadName: return "not a device name";
    case DeviceError::NotFound: return "no such device";
    case DeviceError::AccessDenied: return "the device belongs to another user";
    case DeviceError::InUse: return "the device is already served";
    case DeviceError::TimedOut: return "the device did not answer in time";
    case DeviceError::Closed: return "the device was closed";
    case DeviceError::Failed: return "system failure";
    }
    return "unknown error";
}

std::optional<std::string> deviceNameOf(std::string_view path) {
    constexpr std::string_view kPrefix = "\\\\.\\";
    if (!path.starts_with(kPrefix))
        return std::nullopt;
    return plainDeviceName(path.substr(kPrefix.size()));
}

std::string deviceSocketName(const Environment& environment, std::string_view deviceName) {
    std::string upper(deviceName);
    if (auto plain = plainDeviceName(deviceName))
        upper = *plain;
    return "lumitra-" + environment.tag() + "-dev-" + upper;
}

// ---- The client: a device handle ---------------------------------------------

struct Device::State {
    std::string name;
    FileDescriptor socket;
    FileDescriptor wake;  // eventfd that ends a poll when the wait is stopped

    mutable std::mutex mutex;
    std::condition_variable changed;
    // One thread at a time reads the socket; the others wait on `changed` for
    // what it hands them.
    bool reading = false;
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
        lock.unlock();
        Message message;
        ReceiveResult result = ReceiveResult::Nothing;
        pollfd fds[2] = {{socket.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
        int ready = ::poll(fds, 2, pollTimeout(deadline));
        if (ready > 0 && fds[1].revents)
            drainWake(wake.get());
        if (ready > 0 && fds[0].revents)
            result = receiveMessage(socket.get(), message);
        lock.lock();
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
    state->socket = FileDescriptor(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    state->wake = FileDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!state->socket.valid() || !state->wake.valid()) {
        setError(error, DeviceError::Failed);
        return nullptr;
    }
    sockaddr_un address;
    socklen_t length = abstractAddress(deviceSocketName(environment, *name), address);
    int connected;
    do {
        connected = ::connect(state->socket.get(), reinterpret_cast<sockaddr*>(&address), length);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        setError(error, errno == ECONNREFUSED || errno == ENOENT ? DeviceError::NotFound : DeviceError::Failed);
        return nullptr;
    }
    if (!peerIsSameUser(state->socket.get())) {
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
    if (number == 0)
        number = state_->nextRoutine++;
    state_->routines[number] = std::move(routine);
    return number;
}

ControlResult Device::ioControl(uint32_t code, std::span<const uint8_t> input, Milliseconds timeout) {
    State& s = *state_;
    Deadline deadline = deadlineAfter(timeout);
    if (input.size() > kMaxDevicePayload)
        return {DeviceError::Failed, 0};

    std::unique_lock lock(s.mutex);
    if (s.closed)
        return {DeviceError::Closed, 0};
    uint32_t request = s.nextRequest++;
    s.pending.insert(request);
    lock.unlock();
    SendResult sent = sendPacket(s.socket.get(), encode(MessageKind::Control, request, code, input), true);
    lock.lock();

    auto finish = [&](ControlResult result) {
        s.pending.erase(request);
        s.answers.erase(request);
        return result;
    };
    if (sent != SendResult::Sent) {
        s.closed = true;
        s.changed.notify_all();
        return finish({DeviceError::Closed, 0});
    }
    for (;;) {
        if (auto answer = s.answers.find(request); answer != s.answers.end())
            return finish({DeviceError::None, answer->second});
        if (s.closed)
            return finish({DeviceError::Closed, 0});
        if (SteadyClock::now() >= deadline)
            return finish({DeviceError::TimedOut, 0});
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
            DeviceRoutine routine = found->second;
            lock.unlock();
            routine(event.argument);
            lock.lock();
            continue;
        }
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
    signalWake(state_->wake.get());
}

bool Device::closed() const {
    std::lock_guard lock(state_->mutex);
    return state_->closed;
}

// ---- The server: a device host ---------------------------------------------

struct DeviceHost::State {
    struct Listener {
        FileDescriptor socket;
        std::string device;
    };
    struct Connection {
        FileDescriptor socket;
        std::string device;
        std::deque<std::vector<uint8_t>> unsent;
        bool dead = false;
    };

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
            work.swap(posted);
        }
        for (auto& function : work)
            function();
    }

    void acceptClients(const Listener& listener) {
        for (;;) {
            FileDescriptor client(::accept4(listener.socket.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (!client.valid())
                return;
            if (!peerIsSameUser(client.get())) {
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
            if (message.kind != MessageKind::Control) {
                found->second.dead = true;
                return;
            }
            std::string device = found->second.device;
            uint32_t result = handler.control({device, id, message.second, message.payload});
            // The handler may have queued events or lost the client meanwhile.
            found = connections.find(id);
            if (found != connections.end())
                enqueue(found->second, encode(MessageKind::Answer, message.first, result, {}));
        }
    }

    void removeDeadConnections() {
        for (auto it = connections.begin(); it != connections.end();) {
            if (it->second.dead) {
                ConnectionId id = it->first;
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
    sockaddr_un address;
    socklen_t length = abstractAddress(state_->socketPrefix + *name, address);
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), length) != 0)
        return errno == EADDRINUSE ? DeviceError::InUse : DeviceError::Failed;
    if (::listen(listener.get(), 64) != 0)
        return DeviceError::Failed;
    state_->listeners.push_back({std::move(listener), *name});
    return DeviceError::None;
}

bool DeviceHost::queueEvent(ConnectionId connection, uint32_t routine, std::span<const uint8_t> argument) {
    auto found = state_->connections.find(connection);
    if (found == state_->connections.end() || argument.size() > kMaxDevicePayload)
        return false;
    return state_->enqueue(found->second, encode(MessageKind::Event, routine, 0, argument));
}

void DeviceHost::post(std::function<void()> work) {
    {
        std::lock_guard lock(state_->postedMutex);
        state_->posted.push_back(std::move(work));
    }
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
        std::vector<pollfd> fds{{s.wake.get(), POLLIN, 0}};
        for (const auto& listener : s.listeners)
            fds.push_back({listener.socket.get(), POLLIN, 0});
        std::vector<ConnectionId> ids;
        for (const auto& [id, connection] : s.connections) {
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
            if (revents & (POLLIN | POLLHUP | POLLERR))
                s.readControls(ids[i]);
        }
        s.removeDeadConnections();
    }
    s.stopRequested.store(false);
}

} // namespace lumitra::platform
