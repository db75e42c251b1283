/*
 * Keeps the handlers of this process's windows in a map by serial and answers requests for them
 * that arrive from other processes over a local socket. The first add starts a listening thread,
 * which accepts only same-user connections and gives each one a detached thread of its own. That
 * thread decodes each request, looks up the handler by serial, checks the process start time, and
 * sends the encoded reply. A counter spans each dispatch and its send, and an atexit hook waits up
 * to a grace period for other threads' replies to finish.
 */
#include "window_server.h"

#include "local_socket.h"
#include "window_protocol.h"
#include "window_records.h"

#include "lumitra/platform/process.h"

#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace lumitra::platform::window_server {

namespace {

using namespace window_protocol;

// How long an exiting process waits for replies still being sent.
constexpr std::chrono::milliseconds kExitGrace{1000};

// Set only on connection-serving threads, so that awaitOthers can discount the request the exiting
// thread is itself handling.
thread_local bool servingThread = false;

// Counts requests between their arrival and their reply.
class RequestsInFlight {
public:
    void begin() {
        std::lock_guard lock(mutex_);
        ++count_;
    }
    void end() {
        std::lock_guard lock(mutex_);
        --count_;
        // Wakes awaitOthers after every decrement so it can recheck the count.
        done_.notify_all();
    }
    // A thread that is itself serving a request (a handler that ends the
    // program) does not wait for its own.
    void awaitOthers(std::chrono::milliseconds grace) {
        // If a handler on a serving thread ends the program, that thread's own begin() already
        // counts 1, so waiting for count_ <= 1 lets it exit once every other reply is sent instead
        // of waiting out the whole grace.
        int own = servingThread ? 1 : 0;
        std::unique_lock lock(mutex_);
        // The predicate form returns after the grace even if requests remain, and the result is
        // ignored, so exit is delayed by at most the grace.
        done_.wait_for(lock, grace, [&] { return count_ <= own; });
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    int count_ = 0;
};

class Server {
public:
    // Never destroyed: serving threads may outlive main().
    static Server& instance() {
        // Allocated once and never deleted, so the detached threads' captured this stays valid.
        static Server* server = new Server;
        return *server;
    }

    uint32_t add(std::shared_ptr<WindowHandler> handler) {
        std::lock_guard lock(mutex_);
        // Serials count up from 1.
        uint32_t serial = nextSerial_++;
        handlers_[serial] = std::move(handler);
        // listening_ stays false when startListening fails, so each later add retries it, under
        // mutex_.
        if (!listening_)
            listening_ = startListening();
        return serial;
    }

    void remove(uint32_t serial) {
        std::shared_ptr<WindowHandler> handler;
        {
            std::lock_guard lock(mutex_);
            auto found = handlers_.find(serial);
            if (found == handlers_.end())
                return;
            handler = std::move(found->second);
            handlers_.erase(found);
        }
        // The handler is released here, outside the lock: its destructor may
        // withdraw other windows.
    }

    std::shared_ptr<WindowHandler> handlerFor(uint32_t serial) {
        std::lock_guard lock(mutex_);
        auto found = handlers_.find(serial);
        // Returns a shared copy, so a handler removed while serving stays alive until the request
        // finishes.
        return found == handlers_.end() ? nullptr : found->second;
    }

    void awaitRepliesAtExit() { inFlight_.awaitOthers(kExitGrace); }

private:
    bool startListening() {
        // SEQPACKET keeps message boundaries, so each receive yields exactly one request.
        int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        // The name comes from the pid, which is how clients reach this process by pid.
        std::string name = socketName(static_cast<int>(::getpid()));
        local_socket::AbstractAddress address = local_socket::abstractAddress(name);
        if (::bind(fd, address.get(), address.length) != 0 || ::listen(fd, 64) != 0) {
            debugOutput("windows: cannot serve on " + name + ": " + std::strerror(errno) + "\n");
            ::close(fd);
            return false;
        }
        // Registered only after a successful listen, and listening_ then blocks further calls, so
        // the hook is installed once.
        std::atexit([] { Server::instance().awaitRepliesAtExit(); });
        std::thread([this, fd] { acceptConnections(fd); }).detach();
        return true;
    }

    void acceptConnections(int listenFd) {
        ::pthread_setname_np(::pthread_self(), "lumitra-windows");
        for (;;) {
            int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                // EINTR and ECONNABORTED retry at once; other errors wait 10 ms so a lasting
                // failure does not spin.
                if (errno != EINTR && errno != ECONNABORTED)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // out of descriptors
                continue;
            }
            if (!local_socket::peerIsSameUser(fd)) {
                ::close(fd);
                continue;
            }
            std::thread([this, fd] { serveConnection(fd); }).detach();
        }
    }

    // Requests on one connection come one at a time: the sender waits for
    // each reply.
    void serveConnection(int fd) {
        ::pthread_setname_np(::pthread_self(), "lumitra-window");
        servingThread = true;
        std::string buffer(kMaxMessage, '\0');
        for (;;) {
            local_socket::ReceivedPacket received = local_socket::receivePacket(
                fd, std::span(reinterpret_cast<uint8_t*>(buffer.data()), buffer.size()), true);
            if (received.packet != local_socket::Packet::Received || received.size > buffer.size())
                break;  // closed, broken, or a message no sender of ours makes (an empty one too)
            uint32_t sequence = 0;
            auto request = decodeRequest(std::string_view(buffer.data(), received.size), &sequence);
            if (!request)
                break;
            // Counted from before dispatch until after send, so a reply whose handler has already
            // run is still waited for at exit.
            inFlight_.begin();
            std::string reply = encodeReply(sequence, request->operation, dispatch(*request));
            // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; a short send
            // counts as a failure.
            bool sent = ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(reply.size());
            inFlight_.end();
            if (!sent)
                break;
        }
        ::close(fd);
    }

    Reply dispatch(const Request& request) {
        Reply reply;
        auto handler = handlerFor(request.serial);
        // A start time of 0 skips the check; any other value that differs means the request
        // targets an earlier process that had the same pid.
        if (!handler || (request.processStart != 0 && request.processStart != window_records::ownStartTime())) {
            reply.error = WindowError::NotFound;
            return reply;
        }
        return serve(*handler, request);
    }

    std::mutex mutex_;
    std::unordered_map<uint32_t, std::shared_ptr<WindowHandler>> handlers_;
    uint32_t nextSerial_ = 1;
    bool listening_ = false;
    RequestsInFlight inFlight_;
};

} // namespace

uint32_t add(std::shared_ptr<WindowHandler> handler) {
    return Server::instance().add(std::move(handler));
}

void remove(uint32_t serial) {
    Server::instance().remove(serial);
}

std::shared_ptr<WindowHandler> handlerFor(uint32_t serial) {
    return Server::instance().handlerFor(serial);
}

} // namespace lumitra::platform::window_server
