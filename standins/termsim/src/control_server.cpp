/*
 * Serves the control socket: listen binds a Unix stream socket at a path and leaves the rest to
 * the caller's poll loop. It replaces a stale socket file there but refuses a live socket or
 * anything else. Each round the caller gathers descriptors with appendPollFds, polls, and passes
 * the same array to service. Service reads every ready client, answers each complete newline-ended
 * request through the handler, drops closed clients and only then accepts new ones. Because
 * service matches pollfd entries to clients_ by position, clients_ must not change between those
 * two calls.
 */
#include "control_server.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace termsim {

namespace {

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Fails when the path is empty or leaves no room in sun_path for the terminating NUL, which the
// memcpy copies along with the text.
bool fillAddress(const std::filesystem::path& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (text.empty() || text.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// Whether a simulator still listens on the socket at path.
bool someoneListens(const sockaddr_un& address) {
    // A connect that succeeds means a process is accepting on the socket; a socket file left by a
    // process that has exited refuses the connection, so it counts as free.
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    bool listening = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return listening;
}

// Loops because send may take only part of the text; MSG_NOSIGNAL makes a peer that has gone away
// give an error return instead of SIGPIPE.
bool sendAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        text.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

} // namespace

// error must point to a string; it is written only when nullptr is returned, and on those returns
// the half-built server's destructor closes the listener.
std::unique_ptr<ControlServer> ControlServer::listen(const std::filesystem::path& path, std::string* error) {
    sockaddr_un address;
    if (!fillAddress(path, address)) {
        *error = "the control socket path " + path.string() + " is empty or too long";
        return nullptr;
    }
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            *error = "the control socket path " + path.string() + " is taken by something else";
            return nullptr;
        }
        if (someoneListens(address)) {
            *error = "another simulator listens on " + path.string();
            return nullptr;
        }
        ::unlink(path.c_str());
    }
    std::unique_ptr<ControlServer> server(new ControlServer());
    server->listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (server->listener_ < 0) {
        *error = systemError("cannot create the control socket");
        return nullptr;
    }
    // Only the same user may steer the simulator.
    mode_t previous = ::umask(0077);
    int bound = ::bind(server->listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::umask(previous);
    if (bound != 0) {
        *error = systemError("cannot bind the control socket " + path.string());
        return nullptr;
    }
    // Set only after bind succeeds, so the destructor never unlinks a file this server did not
    // create.
    server->path_ = path;
    if (::listen(server->listener_, 16) != 0) {
        *error = systemError("cannot listen on the control socket " + path.string());
        return nullptr;
    }
    return server;
}

ControlServer::~ControlServer() {
    for (const Client& client : clients_)
        ::close(client.fd);
    if (listener_ >= 0)
        ::close(listener_);
    if (!path_.empty())
        ::unlink(path_.c_str());
}

void ControlServer::appendPollFds(std::vector<pollfd>& fds) const {
    fds.push_back({listener_, POLLIN, 0});
    for (const Client& client : clients_)
        fds.push_back({client.fd, POLLIN, 0});
}

void ControlServer::service(std::span<const pollfd> fds, const Handler& handler) {
    if (fds.empty())
        return;
    // Entry 0 is the listener and entry i+1 is clients_[i], the layout appendPollFds writes; the
    // min keeps a shorter array from indexing past its end.
    size_t known = std::min(fds.size() - 1, clients_.size());
    for (size_t i = 0; i < known; ++i)
        if (fds[i + 1].revents != 0)
            serviceClient(clients_[i], handler);
    // Closed clients are removed only after all ready ones are serviced, so the indexes used in
    // the loop above stay valid while it runs.
    std::erase_if(clients_, [](const Client& client) {
        if (client.closed)
            ::close(client.fd);
        return client.closed;
    });
    // Accepting last keeps new clients out of this round; they are polled from the next
    // appendPollFds on.
    if (fds[0].revents & POLLIN)
        acceptClients();
}

void ControlServer::acceptClients() {
    for (;;) {
        // Drains every pending connection; on the nonblocking listener EAGAIN ends the loop, and
        // any other error also just stops accepting until the next poll.
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        clients_.push_back({fd, {}});
    }
}

void ControlServer::serviceClient(Client& client, const Handler& handler) {
    char buffer[4096];
    bool endOfRequests = false;
    // Reads until the nonblocking socket has nothing more, so one poll wakeup consumes all
    // buffered input.
    for (;;) {
        ssize_t got = ::recv(client.fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (got == 0) {
            endOfRequests = true;  // the requests already sent are still answered
            break;
        }
        if (got < 0) {
            client.closed = true;
            break;
        }
        client.input.append(buffer, static_cast<size_t>(got));
    }
    size_t end;
    // Example: input "get a\r\nset b" answers "get a" and keeps "set b" until its newline arrives.
    while (!client.closed && (end = client.input.find('\n')) != std::string::npos) {
        std::string request = client.input.substr(0, end);
        client.input.erase(0, end + 1);
        if (!request.empty() && request.back() == '\r')
            request.pop_back();
        if (!sendAll(client.fd, handler(request) + "\n"))
            client.closed = true;
    }
    // A partial line longer than kMaxRequest (64 KiB) without a newline closes the connection
    // rather than letting input grow without bound.
    if (endOfRequests || client.input.size() > kMaxRequest)
        client.closed = true;
}

} // namespace termsim
