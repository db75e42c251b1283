/*
 * Carries DDE messages and opens DDE sockets for both client and server. Messages are framed
 * through local_socket's frame codec and moved one packet at a time over SOCK_SEQPACKET Unix
 * sockets with abstract names. receive and send are shared by both sides, so a packet is treated
 * the same way on either one. The name rules for services and topics and the same-user check on
 * connected peers are also kept here.
 */
#include "dde_wire.h"

#include "local_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>

namespace lumitra::platform::dde_wire {

std::vector<uint8_t> encode(Kind kind, uint32_t first, uint32_t second, std::span<const uint8_t> payload) {
    return local_socket::encodeFrame(static_cast<uint8_t>(kind), first, second, payload);
}

std::optional<Message> decode(std::span<const uint8_t> bytes) {
    auto frame = local_socket::decodeFrame(bytes, static_cast<uint8_t>(Kind::Ack), kMaxMessage);
    if (!frame)
        return std::nullopt;
    Message message;
    message.kind = static_cast<Kind>(frame->kind);
    message.first = frame->first;
    message.second = frame->second;
    message.payload = std::move(frame->payload);
    return message;
}

Received receive(int fd, Message& message) {
    // One byte beyond the largest valid message, so a packet that is too long fills more than
    // kMaxMessage and decode can reject it.
    std::vector<uint8_t> buffer(kMaxMessage + 1);
    const local_socket::ReceivedPacket received = local_socket::receivePacket(fd, buffer, false);
    switch (received.packet) {
    case local_socket::Packet::Nothing:
        return Received::Nothing;
    case local_socket::Packet::Closed:
        return Received::Closed;
    case local_socket::Packet::Empty:
        return Received::Malformed;  // no sender of ours makes an empty packet
    case local_socket::Packet::Received:
        break;
    }
    // The reported size may exceed the buffer when a packet was cut short, so it is clamped before
    // decoding.
    std::optional<Message> decoded = decode({buffer.data(), std::min(received.size, buffer.size())});
    if (!decoded)
        return Received::Malformed;
    message = std::move(*decoded);
    return Received::Message;
}

bool send(int fd, const std::vector<uint8_t>& bytes, bool blocking) {
    // MSG_NOSIGNAL makes a gone peer fail with EPIPE instead of raising SIGPIPE. MSG_DONTWAIT
    // makes a full buffer fail at once instead of waiting.
    int flags = MSG_NOSIGNAL | (blocking ? 0 : MSG_DONTWAIT);
    ssize_t sent;
    do {
        sent = ::send(fd, bytes.data(), bytes.size(), flags);
    } while (sent < 0 && errno == EINTR);
    // Anything but the whole packet sent counts as failure.
    return sent == static_cast<ssize_t>(bytes.size());
}

std::optional<std::string> plainServiceName(std::string_view name) {
    // "Progman" becomes "PROGMAN". "my app" is rejected for its space, and so is a name of 65
    // characters.
    if (name.empty() || name.size() > 64)
        return std::nullopt;
    std::string upper;
    for (char c : name) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '-';
        if (!plain)
            return std::nullopt;
        upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return upper;
}

bool isTopicName(std::string_view topic) {
    if (topic.empty() || topic.size() > kMaxTopic)
        return false;
    // Rejects bytes below 0x20 and DEL. Bytes from 0x80 up are allowed, so UTF-8 topics pass.
    return std::none_of(topic.begin(), topic.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool peerIsSameUser(int fd) {
    return local_socket::peerIsSameUser(fd);
}

Endpoint connectSameUser(std::string_view name) {
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {-1, DdeError::Failed};
    const local_socket::AbstractAddress address = local_socket::abstractAddress(name);
    int connected;
    do {
        connected = ::connect(fd, address.get(), address.length);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        // Both errors mean nobody is listening there; any other failure is reported as Failed.
        DdeError error = errno == ECONNREFUSED || errno == ENOENT ? DdeError::NotRunning : DdeError::Failed;
        ::close(fd);
        return {-1, error};
    }
    // The check comes after connecting, since it needs a connected peer. A socket of another user
    // is closed and reported as AccessDenied.
    if (!peerIsSameUser(fd)) {
        ::close(fd);
        return {-1, DdeError::AccessDenied};
    }
    return {fd, DdeError::None};
}

Endpoint listenOn(std::string_view name) {
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {-1, DdeError::Failed};
    const local_socket::AbstractAddress address = local_socket::abstractAddress(name);
    if (::bind(fd, address.get(), address.length) != 0) {
        // EADDRINUSE means another server already holds the name.
        DdeError error = errno == EADDRINUSE ? DdeError::InUse : DdeError::Failed;
        ::close(fd);
        return {-1, error};
    }
    if (::listen(fd, 64) != 0) {
        ::close(fd);
        return {-1, DdeError::Failed};
    }
    return {fd, DdeError::None};
}

int pollTimeout(std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    if (deadline == steady_clock::time_point::max())
        return -1;
    // Rounded up, so poll does not wake just before the deadline and spin. 1.2 ms left gives 2, a
    // deadline already past gives 0, and huge values are clamped to INT_MAX.
    auto left = ceil<milliseconds>(deadline - steady_clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

} // namespace lumitra::platform::dde_wire
