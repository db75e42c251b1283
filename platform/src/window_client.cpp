#include "window_client.h"

#include "local_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace lumitra::platform::window_client {

namespace {

using namespace window_protocol;

// Idle connections kept beyond this are closed: a long-running sender may
// outlive many short-lived windowed programs.
constexpr size_t kMaxIdleConnections = 16;

// Connections to other processes, kept between requests. A connection is
// used by one request at a time; concurrent requests to one process get
// connections of their own.
class ConnectionPool {
public:
    int take(int pid) {
        std::lock_guard lock(mutex_);
        auto found = idle_.find(pid);
        if (found == idle_.end())
            return -1;
        int fd = found->second;
        idle_.erase(found);
        return fd;
    }

    void give(int pid, int fd) {
        std::lock_guard lock(mutex_);
        if (idle_.size() >= kMaxIdleConnections) {
            auto oldest = idle_.begin();
            ::close(oldest->second);
            idle_.erase(oldest);
        }
        idle_.emplace(pid, fd);
    }

    static ConnectionPool& instance() {
        static ConnectionPool* pool = new ConnectionPool;  // used until the very end
        return *pool;
    }

private:
    std::mutex mutex_;
    std::unordered_multimap<int, int> idle_;
};

enum class Wait { Ready, TimedOut, Failed };

Wait waitFor(int fd, short events, Deadline deadline) {
    for (;;) {
        auto left = deadline - SteadyClock::now();
        if (left <= SteadyClock::duration::zero())
            return Wait::TimedOut;
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        timespec timeout {static_cast<time_t>(seconds.count()),
                          static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
        pollfd entry {fd, events, 0};
        int ready = ::ppoll(&entry, 1, &timeout, nullptr);
        if (ready > 0)
            return Wait::Ready;  // also on hang-up: the read that follows tells
        if (ready < 0 && errno != EINTR)
            return Wait::Failed;
    }
}

Reply failure(WindowError error) {
    Reply reply;
    reply.error = error;
    return reply;
}

// The peer must be the process asked for, running as this user: an abstract
// socket name can be taken by anyone.
bool isExpectedPeer(int fd, int pid) {
    auto peer = local_socket::peerCredentials(fd);
    return peer && peer->pid == pid && local_socket::isSameUser(*peer);
}

int connectTo(int pid, Deadline deadline, WindowError* error) {
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = WindowError::Failed;
        return -1;
    }
    std::string name = socketName(pid);
    local_socket::AbstractAddress address = local_socket::abstractAddress(name);
    for (;;) {
        if (::connect(fd, address.get(), address.length) == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN && SteadyClock::now() < deadline) {
            // The server's backlog is full; it is accepting as fast as it can.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        *error = errno == ECONNREFUSED || errno == ENOENT ? WindowError::NotFound
                 : errno == EAGAIN                         ? WindowError::TimedOut
                                                           : WindowError::Failed;
        ::close(fd);
        return -1;
    }
    if (!isExpectedPeer(fd, pid)) {
        *error = WindowError::Failed;
        ::close(fd);
        return -1;
    }
    return fd;
}

enum class Sent { Done, Broken, TimedOut };

Sent sendMessage(int fd, const std::string& message, Deadline deadline) {
    for (;;) {
        if (::send(fd, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
            static_cast<ssize_t>(message.size()))
            return Sent::Done;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return Sent::Broken;
        if (Wait wait = waitFor(fd, POLLOUT, deadline); wait != Wait::Ready)
            return wait == Wait::TimedOut ? Sent::TimedOut : Sent::Broken;
    }
}

// The next reply on the connection, or the error that ended the wait.
Reply receiveReply(int fd, Operation operation, uint32_t sequence, Deadline deadline, bool* usable) {
    thread_local std::string buffer(kMaxMessage, '\0');
    *usable = false;
    for (;;) {
        if (Wait wait = waitFor(fd, POLLIN, deadline); wait != Wait::Ready)
            return failure(wait == Wait::TimedOut ? WindowError::TimedOut : WindowError::Failed);
        local_socket::ReceivedPacket received = local_socket::receivePacket(
            fd, std::span(reinterpret_cast<uint8_t*>(buffer.data()), buffer.size()), false);
        if (received.packet == local_socket::Packet::Nothing)
            continue;
        // Closed while we waited (the program died answering), or a packet no
        // window of ours sends.
        if (received.packet != local_socket::Packet::Received || received.size > buffer.size())
            return failure(WindowError::Failed);
        uint32_t replySequence = 0;
        auto reply = decodeReply(std::string_view(buffer.data(), received.size), operation, &replySequence);
        if (!reply || replySequence != sequence)
            return failure(WindowError::Failed);
        *usable = true;
        return std::move(*reply);
    }
}

uint32_t nextSequence() {
    static std::atomic<uint32_t> sequence{0};
    return ++sequence;
}

} // namespace

Reply exchange(int pid, const Request& request, Deadline deadline) {
    auto& pool = ConnectionPool::instance();
    uint32_t sequence = nextSequence();
    std::string message = encodeRequest(sequence, request);
    // A kept connection may have been closed since by a program that ended;
    // that is found on sending, and one fresh connection is tried.
    for (bool reused : {true, false}) {
        int fd = reused ? pool.take(pid) : -1;
        if (reused && fd < 0)
            continue;
        if (fd < 0) {
            WindowError error = WindowError::Failed;
            fd = connectTo(pid, deadline, &error);
            if (fd < 0)
                return failure(error);
        }
        Sent sent = sendMessage(fd, message, deadline);
        if (sent != Sent::Done) {
            ::close(fd);
            if (sent == Sent::Broken && reused)
                continue;
            return failure(sent == Sent::TimedOut ? WindowError::TimedOut : WindowError::Failed);
        }
        bool usable = false;
        Reply reply = receiveReply(fd, request.operation, sequence, deadline, &usable);
        if (usable)
            pool.give(pid, fd);
        else
            ::close(fd);  // a late reply must not be taken for the next request's
        return reply;
    }
    return failure(WindowError::Failed);
}

} // namespace lumitra::platform::window_client
