// The server side of DDE: a stand-in for a shell's DDE server.

#include "dde_wire.h"

#include "lumitra/platform/environment.h"
#include "lumitra/platform/process.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <utility>
#include <vector>

namespace lumitra::platform {

using Clock = std::chrono::steady_clock;

namespace {

// Messages read from one conversation before the others get their turn.
constexpr int kMessagesPerTurn = 64;

// A move-only owner of a descriptor; declaring the move constructor removes copying. It closes its
// descriptor on destruction and when it is assigned another.
class OwnedFd {
public:
    explicit OwnedFd(int fd = -1) : fd_(fd) {}
    ~OwnedFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept {
        // The self-move check keeps x = std::move(x) from closing the descriptor it keeps.
        if (this != &other) {
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

// Holds all of the server's data. Only stop() touches it from outside the running loop, and it
// uses only stopRequested and wake.
struct DdeServer::State {
    struct Listener {
        OwnedFd socket;
        std::string service;
    };
    struct Conversation {
        OwnedFd socket;
        std::string service;
        std::string topic;
        bool connected = false;  // the topic was accepted
        // Set during a pass and acted on by removeDead at the end of it. Erasing later keeps the
        // ids and pollfd indices of runUntil valid.
        bool dead = false;
    };

    State(Handler& h, const Environment& environment)
        : handler(h), socketPrefix("lumitra-" + environment.tag() + "-dde-") {}

    Handler& handler;
    std::string socketPrefix;
    // Non-blocking, so draining it stops once the counter is empty. If creation fails, the
    // descriptor is -1 and registerService returns Failed.
    OwnedFd wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    std::atomic<bool> stopRequested{false};
    std::vector<Listener> listeners;
    // Ordered by id. Ids are never reused, because nextConversation only grows.
    std::map<ConversationId, Conversation> conversations;
    ConversationId nextConversation = 1;

    // Accepts until accept4 fails, which on the non-blocking listener ends once the backlog is
    // empty. A refused client is closed when `client` goes out of scope at continue.
    void accept(const Listener& listener) {
        for (;;) {
            OwnedFd client(::accept4(listener.socket.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (client.get() < 0)
                return;
            if (!dde_wire::peerIsSameUser(client.get())) {
                debugOutput("dde " + listener.service + ": refused a client of another user\n");
                continue;
            }
            Conversation conversation;
            conversation.socket = std::move(client);
            conversation.service = listener.service;
            // The new socket is polled from the next pass on, since runUntil builds its pollfd
            // list at the start of each pass.
            conversations.emplace(nextConversation++, std::move(conversation));
        }
    }

    // A conversation's first message names its topic; every later one is an
    // execute. Anything else ends the conversation.
    void serve(ConversationId id, Conversation& conversation, const dde_wire::Message& message) {
        // A topic is taken only once. A second Connect after acceptance falls through to the
        // unexpected case and ends the conversation.
        if (!conversation.connected && message.kind == dde_wire::Kind::Connect) {
            std::string_view topic(reinterpret_cast<const char*>(message.payload.data()), message.payload.size());
            bool accepted = dde_wire::isTopicName(topic) && handler.acceptTopic(conversation.service, topic);
            conversation.topic = std::string(topic);
            conversation.connected = accepted;
            // The send does not block and its result is ignored. A refused conversation dies
            // either way.
            dde_wire::send(conversation.socket.get(), dde_wire::encode(dde_wire::Kind::Connected, 0, accepted ? 1 : 0),
                           false);
            if (!accepted)
                conversation.dead = true;
            return;
        }
        if (conversation.connected && message.kind == dde_wire::Kind::Execute) {
            // The ack below echoes the client's transaction number from message.first with the
            // handler's answer.
            DdeAck ack = handler.execute({conversation.service, conversation.topic, id, message.payload});
            // With MSG_DONTWAIT, a full socket buffer fails the send just as a gone peer does, and
            // both end the conversation.
            if (!dde_wire::send(conversation.socket.get(),
                                dde_wire::encode(dde_wire::Kind::Ack, message.first, static_cast<uint32_t>(ack)),
                                false))
                conversation.dead = true;
            return;
        }
        debugOutput("dde " + conversation.service + ": unexpected message; closing the conversation\n");
        conversation.dead = true;
    }

    void read(ConversationId id) {
        auto found = conversations.find(id);
        if (found == conversations.end())
            return;
        Conversation& conversation = found->second;
        // At most 64 messages are read per turn, so one busy client cannot starve the others. poll
        // reports any rest again on the next pass.
        for (int turn = 0; turn < kMessagesPerTurn && !conversation.dead; ++turn) {
            dde_wire::Message message;
            switch (dde_wire::receive(conversation.socket.get(), message)) {
            case dde_wire::Received::Nothing:
                return;
            case dde_wire::Received::Closed:
            case dde_wire::Received::Malformed:
                conversation.dead = true;
                return;
            case dde_wire::Received::Message:
                serve(id, conversation, message);
                break;
            }
        }
    }

    // disconnected is called only for conversations whose topic was accepted; refused or
    // never-connected ones end silently.
    void removeDead() {
        for (auto it = conversations.begin(); it != conversations.end();) {
            if (!it->second.dead) {
                ++it;
                continue;
            }
            ConversationId id = it->first;
            bool wasConnected = it->second.connected;
            it = conversations.erase(it);
            if (wasConnected)
                handler.disconnected(id);
        }
    }
};

DdeServer::DdeServer(Handler& handler) : DdeServer(handler, Environment::current()) {}

DdeServer::DdeServer(Handler& handler, const Environment& environment)
    : state_(std::make_unique<State>(handler, environment)) {}

DdeServer::~DdeServer() = default;

// Each registered service adds one listener. All of them are served by the same run loop.
DdeError DdeServer::registerService(std::string_view service) {
    auto plain = dde_wire::plainServiceName(service);
    if (!plain)
        return DdeError::BadName;
    if (state_->wake.get() < 0)
        return DdeError::Failed;
    dde_wire::Endpoint endpoint = dde_wire::listenOn(state_->socketPrefix + *plain);
    if (endpoint.fd < 0)
        return endpoint.error;
    state_->listeners.push_back({OwnedFd(endpoint.fd), *plain});
    return DdeError::None;
}

void DdeServer::run(DdeMilliseconds timeout) {
    runUntil(Clock::now() + timeout);
}

void DdeServer::run() {
    runUntil(Clock::time_point::max());
}

// May be called from a signal handler or another thread. If called while the server is not
// running, the next run returns at once.
void DdeServer::stop() {
    // Only async-signal-safe operations: an atomic store and a write().
    state_->stopRequested.store(true);
    uint64_t one = 1;
    ssize_t written = ::write(state_->wake.get(), &one, sizeof one);
    (void)written;  // a full counter already wakes the loop
}

// The pollfd list is rebuilt on every pass: the wake descriptor, then listeners in order, then
// conversations in id order. The ids are kept so indices still map back after accept adds
// conversations during the pass.
void DdeServer::runUntil(Clock::time_point deadline) {
    State& s = *state_;
    while (!s.stopRequested.load()) {
        std::vector<pollfd> fds{{s.wake.get(), POLLIN, 0}};
        for (const auto& listener : s.listeners)
            fds.push_back({listener.socket.get(), POLLIN, 0});
        std::vector<ConversationId> ids;
        for (const auto& [id, conversation] : s.conversations) {
            fds.push_back({conversation.socket.get(), POLLIN, 0});
            ids.push_back(id);
        }
        // Checked before polling, so a deadline already past ends the loop without reading
        // anything.
        if (deadline != Clock::time_point::max() && Clock::now() >= deadline)
            break;
        int ready = ::poll(fds.data(), fds.size(), dde_wire::pollTimeout(deadline));
        if (ready < 0 && errno != EINTR) {
            debugOutput("dde server: poll failed\n");
            break;
        }
        // A timeout or EINTR returns to the top, where the deadline or a stop request ends the
        // loop.
        if (ready <= 0)
            continue;
        // The eventfd is drained so that it does not report readable on every later pass.
        if (fds[0].revents) {
            uint64_t count;
            while (::read(s.wake.get(), &count, sizeof count) > 0) {
            }
        }
        for (size_t i = 0; i < s.listeners.size(); ++i)
            if (fds[1 + i].revents)
                s.accept(s.listeners[i]);
        size_t first = 1 + s.listeners.size();
        for (size_t i = 0; i < ids.size(); ++i)
            if (fds[first + i].revents)
                s.read(ids[i]);
        s.removeDead();
    }
    // The flag is reset so that a later run does not stop at once.
    s.stopRequested.store(false);
}

} // namespace lumitra::platform
