// The client side of DDE: instances, conversations, execute transactions.

#include "dde_wire.h"

#include "lumitra/platform/environment.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace lumitra::platform {

using Clock = std::chrono::steady_clock;

namespace {

// The error target is optional: a null pointer means the caller does not want the error.
void setError(DdeError* target, DdeError error) {
    if (target)
        *target = error;
}

enum class Awaited { Got, TimedOut, Closed };

// Waits for the next message of `kind` whose first word is `first`; other
// messages are dropped (nothing else is ever due on a client's socket).
Awaited awaitMessage(int fd, dde_wire::Kind kind, uint32_t first, Clock::time_point deadline,
                     dde_wire::Message& message) {
    // Each pass reads at most one packet and then checks the deadline. A stream of unrelated
    // messages therefore cannot hold the caller past the deadline.
    for (;;) {
        pollfd pollFd{fd, POLLIN, 0};
        int ready = ::poll(&pollFd, 1, dde_wire::pollTimeout(deadline));
        // EINTR falls through to the deadline check and the loop polls again.
        if (ready < 0 && errno != EINTR)
            return Awaited::Closed;
        if (ready > 0) {
            switch (dde_wire::receive(fd, message)) {
            case dde_wire::Received::Message:
                // A message of another kind or number, such as a late ack, is dropped and the wait
                // goes on.
                if (message.kind == kind && message.first == first)
                    return Awaited::Got;
                break;
            case dde_wire::Received::Closed:
                return Awaited::Closed;
            case dde_wire::Received::Nothing:
            case dde_wire::Received::Malformed:
                break;
            }
            // Hangup is checked only after trying to read, so a final message queued before the
            // peer closed is still delivered first.
            if (pollFd.revents & (POLLHUP | POLLERR))
                return Awaited::Closed;
        }
        if (Clock::now() >= deadline)
            return Awaited::TimedOut;
    }
}

} // namespace

const char* toString(DdeError error) {
    switch (error) {
    case DdeError::None: return "no error";
    case DdeError::BadName: return "not a service or topic name";
    case DdeError::NotRunning: return "no server of that service is running";
    case DdeError::AccessDenied: return "the server belongs to another user";
    case DdeError::Refused: return "the server does not take that topic";
    case DdeError::InUse: return "the service is already served";
    case DdeError::TimedOut: return "the server did not answer in time";
    case DdeError::Closed: return "the conversation was closed";
    case DdeError::TooLarge: return "the data is too large";
    case DdeError::Failed: return "system failure";
    }
    return "unknown error";
}

const char* toString(DdeAck ack) {
    switch (ack) {
    case DdeAck::Processed: return "processed";
    case DdeAck::NotProcessed: return "not processed";
    case DdeAck::Busy: return "busy";
    }
    return "unknown";
}

// Returns an empty string for a name plainServiceName rejects. Otherwise it uses the same scheme
// as DdeInstance and DdeServer, so the service "progman" becomes "lumitra-<tag>-dde-PROGMAN".
std::string ddeServiceSocketName(const Environment& environment, std::string_view service) {
    auto plain = dde_wire::plainServiceName(service);
    if (!plain)
        return {};
    return "lumitra-" + environment.tag() + "-dde-" + *plain;
}

// ---- Conversations ----------------------------------------------------------

struct DdeConversation::State {
    // -1 means closed. Every failed send or wait in execute sets it, and it is never reopened.
    int fd = -1;
    std::string service;
    std::string topic;
    // Each execute takes the next number, even when its send then fails. The server echoes it in
    // the ack's first word.
    uint32_t nextTransaction = 1;

    ~State() { closeSocket(); }
    void closeSocket() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

DdeConversation::DdeConversation(std::unique_ptr<State> state) : state_(std::move(state)) {}
DdeConversation::~DdeConversation() = default;

const std::string& DdeConversation::service() const {
    return state_->service;
}

const std::string& DdeConversation::topic() const {
    return state_->topic;
}

// Once true it stays true; a new conversation must be made with DdeInstance::connect.
bool DdeConversation::closed() const {
    return state_->fd < 0;
}

DdeExecuteResult DdeConversation::execute(std::span<const uint8_t> data, DdeMilliseconds timeout) {
    State& s = *state_;
    // The deadline is taken before the checks, so the timeout covers both the send and the wait
    // for the ack.
    auto deadline = Clock::now() + timeout;
    if (s.fd < 0)
        return {DdeError::Closed};
    if (data.size() > kMaxDdeData)
        return {DdeError::TooLarge};
    uint32_t transaction = s.nextTransaction++;
    // A blocking send: waiting for room in the socket buffer is not bounded by the timeout.
    if (!dde_wire::send(s.fd, dde_wire::encode(dde_wire::Kind::Execute, transaction, 0, data), true)) {
        s.closeSocket();
        return {DdeError::Closed};
    }
    dde_wire::Message answer;
    switch (awaitMessage(s.fd, dde_wire::Kind::Ack, transaction, deadline, answer)) {
    case Awaited::Got:
        break;
    case Awaited::TimedOut:
        // The conversation is given up: a late answer must not be read as
        // the answer to a later transaction.
        s.closeSocket();
        return {DdeError::TimedOut};
    case Awaited::Closed:
        s.closeSocket();
        return {DdeError::Closed};
    }
    // Any answer other than Processed or Busy is reported as NotProcessed, including values this
    // side does not know.
    DdeAck ack = DdeAck::NotProcessed;
    if (answer.second == static_cast<uint32_t>(DdeAck::Processed) || answer.second == static_cast<uint32_t>(DdeAck::Busy))
        ack = static_cast<DdeAck>(answer.second);
    return {DdeError::None, ack};
}

DdeExecuteResult DdeConversation::executeCommand(std::string_view command, DdeMilliseconds timeout) {
    // A NUL terminator is appended: "[Open]" is sent as 7 bytes. The TooLarge check in execute
    // counts that byte.
    std::vector<uint8_t> data(command.begin(), command.end());
    data.push_back(0);
    return execute(data, timeout);
}

// ---- Instances --------------------------------------------------------------

DdeInstance::DdeInstance() : DdeInstance(Environment::current()) {}

DdeInstance::DdeInstance(const Environment& environment)
    : socketPrefix_("lumitra-" + environment.tag() + "-dde-") {}

DdeInstance::~DdeInstance() = default;

std::unique_ptr<DdeConversation> DdeInstance::connect(std::string_view service, std::string_view topic,
                                                      DdeError* error, DdeMilliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    auto plain = dde_wire::plainServiceName(service);
    if (!plain || !dde_wire::isTopicName(topic)) {
        setError(error, DdeError::BadName);
        return nullptr;
    }
    // The endpoint's own error is passed on: NotRunning, AccessDenied or Failed.
    dde_wire::Endpoint endpoint = dde_wire::connectSameUser(socketPrefix_ + *plain);
    if (endpoint.fd < 0) {
        setError(error, endpoint.error);
        return nullptr;
    }
    // From here the state owns the socket, so each early return closes it through ~State.
    auto state = std::make_unique<DdeConversation::State>();
    state->fd = endpoint.fd;
    // The service is kept in its upper-case plain form; the topic is kept exactly as given.
    state->service = *plain;
    state->topic = std::string(topic);
    std::span<const uint8_t> topicBytes(reinterpret_cast<const uint8_t*>(topic.data()), topic.size());
    if (!dde_wire::send(state->fd, dde_wire::encode(dde_wire::Kind::Connect, 0, 0, topicBytes), true)) {
        setError(error, DdeError::NotRunning);
        return nullptr;
    }
    dde_wire::Message answer;
    switch (awaitMessage(state->fd, dde_wire::Kind::Connected, 0, deadline, answer)) {
    case Awaited::Got:
        break;
    case Awaited::TimedOut:
        setError(error, DdeError::TimedOut);
        return nullptr;
    case Awaited::Closed:
        setError(error, DdeError::NotRunning);
        return nullptr;
    }
    // Only the value 1 means the server took the topic; any other value is a refusal.
    if (answer.second != 1) {
        setError(error, DdeError::Refused);
        return nullptr;
    }
    // None is written on success as well, so the caller can always read the error target.
    setError(error, DdeError::None);
    return std::unique_ptr<DdeConversation>(new DdeConversation(std::move(state)));
}

} // namespace lumitra::platform
