/*
 * Sends one request line to the simulator over a Unix stream socket and turns its one-line reply
 * into a ControlReply. One deadline, taken before connecting, bounds sending and receiving
 * together. Every helper reports trouble through fail, which fills the optional error text, and
 * the Socket wrapper closes the descriptor on every return path.
 */
#include "termsim_control.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace termsim {

namespace {

using Clock = std::chrono::steady_clock;

// Owns one descriptor and closes it on destruction; a negative value from a failed socket call is
// left alone.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

int millisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped at zero so that a deadline already past makes poll return at once, whereas a
    // negative timeout would make poll wait without limit.
    return left < 0 ? 0 : static_cast<int>(left);
}

bool awaitReady(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        int ready = ::poll(&entry, 1, millisecondsUntil(deadline));
        // A signal is not a timeout, so the wait restarts with the time that is left.
        if (ready < 0 && errno == EINTR)
            continue;
        // A timeout and a poll error both give false; hang-up or error events count as ready and
        // are left to send or recv to report.
        return ready > 0;
    }
}

bool fail(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
    return false;
}

bool connectTo(const Socket& socket, const std::filesystem::path& path, std::string* error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its terminating NUL must both fit in sun_path, so the size must be strictly
    // below it.
    if (path.native().empty() || path.native().size() >= sizeof address.sun_path)
        return fail(error, "control socket path is empty or too long");
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail(error, "cannot reach " + path.string() + ": " + std::strerror(errno));
    return true;
}

bool sendLine(const Socket& socket, std::string line, Clock::time_point deadline, std::string* error) {
    std::string_view left = line;
    while (!left.empty()) {
        if (!awaitReady(socket.fd(), POLLOUT, deadline))
            return fail(error, "the simulator takes no request");
        // MSG_NOSIGNAL makes a closed peer an EPIPE error instead of a SIGPIPE; a partial send
        // removes only what went out, and the loop waits again for the rest.
        ssize_t sent = ::send(socket.fd(), left.data(), left.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (sent < 0)
            return fail(error, std::string("sending failed: ") + std::strerror(errno));
        left.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

std::optional<std::string> receiveLine(const Socket& socket, Clock::time_point deadline, std::string* error) {
    std::string input;
    while (input.find('\n') == std::string::npos) {
        if (!awaitReady(socket.fd(), POLLIN, deadline)) {
            fail(error, "the simulator did not answer in time");
            return std::nullopt;
        }
        char buffer[1024];
        ssize_t got = ::recv(socket.fd(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0) {
            fail(error, "the simulator closed the connection");
            return std::nullopt;
        }
        input.append(buffer, static_cast<size_t>(got));
    }
    // Only the text before the first newline is returned, without the newline; anything received
    // after it is dropped.
    return input.substr(0, input.find('\n'));
}

} // namespace

std::optional<ControlReply> sendControlRequest(const std::filesystem::path& path, std::string_view request,
                                               std::chrono::milliseconds timeout, std::string* error) {
    auto deadline = Clock::now() + timeout;
    if (request.find('\n') != std::string_view::npos) {
        fail(error, "a request is one line");
        return std::nullopt;
    }
    Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0) {
        fail(error, std::string("cannot create a socket: ") + std::strerror(errno));
        return std::nullopt;
    }
    if (!connectTo(socket, path, error) || !sendLine(socket, std::string(request) + "\n", deadline, error))
        return std::nullopt;
    auto line = receiveLine(socket, deadline, error);
    if (!line)
        return std::nullopt;
    // "OK 2.62" gives ok with text "2.62", a bare "OK" gives ok with empty text, and "ERR empty
    // request" gives not ok with "empty request"; an ERR reply is still a value, so error is not
    // set for it.
    if (*line == "OK" || line->starts_with("OK "))
        return ControlReply{true, line->size() > 3 ? line->substr(3) : std::string()};
    if (line->starts_with("ERR "))
        return ControlReply{false, line->substr(4)};
    fail(error, "the simulator's reply is not understood: " + *line);
    return std::nullopt;
}

} // namespace termsim
