/*
 * Packs and unpacks device messages as local-socket frames and moves one packet per call over a
 * socket. It also checks plain device names and drives the eventfd that cuts a poll short. Client
 * and server share these helpers, so both sides agree on the frame layout, the size limit and how
 * send and receive outcomes are classed.
 */
#include "device_protocol.h"

#include "local_socket.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace lumitra::platform::device_protocol {

std::vector<uint8_t> encode(MessageKind kind, uint32_t first, uint32_t second, std::span<const uint8_t> payload) {
    return local_socket::encodeFrame(static_cast<uint8_t>(kind), first, second, payload);
}

std::optional<Message> decode(std::span<const uint8_t> bytes) {
    auto frame = local_socket::decodeFrame(bytes, static_cast<uint8_t>(MessageKind::Event), kMaxMessage);
    if (!frame)
        return std::nullopt;
    return Message{static_cast<MessageKind>(frame->kind), frame->first, frame->second, std::move(frame->payload)};
}

ReceiveResult receiveMessage(int fd, Message& message) {
    using local_socket::Packet;
    // The buffer is one byte larger than the largest message, so a longer packet cannot pass as a
    // valid one.
    uint8_t buffer[kMaxMessage + 1];
    local_socket::ReceivedPacket received = local_socket::receivePacket(fd, buffer, false);
    switch (received.packet) {
    case Packet::Nothing: return ReceiveResult::Nothing;
    case Packet::Closed: return ReceiveResult::Closed;
    case Packet::Empty: return ReceiveResult::Malformed;
    case Packet::Received: break;
    }
    // A packet longer than any message is cut to one byte more, which
    // decode refuses.
    std::optional<Message> decoded = decode({buffer, std::min(received.size, sizeof buffer)});
    if (!decoded)
        return ReceiveResult::Malformed;
    message = std::move(*decoded);
    return ReceiveResult::Message;
}

SendResult sendPacket(int fd, const std::vector<uint8_t>& bytes, bool blocking) {
    // MSG_NOSIGNAL turns a send to a vanished peer into an error, reported as Closed, instead of a
    // SIGPIPE. Non-blocking sends to a full socket give WouldBlock.
    int flags = MSG_NOSIGNAL | (blocking ? 0 : MSG_DONTWAIT);
    ssize_t sent;
    do {
        sent = ::send(fd, bytes.data(), bytes.size(), flags);
    } while (sent < 0 && errno == EINTR);
    // A sequenced packet is sent whole or not at all, so any non-negative count means the whole
    // message went.
    if (sent >= 0)
        return SendResult::Sent;
    return errno == EAGAIN || errno == EWOULDBLOCK ? SendResult::WouldBlock : SendResult::Closed;
}

static bool isDeviceNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

std::optional<std::string> plainDeviceName(std::string_view name) {
    if (name.empty() || name.size() > 64)
        return std::nullopt;
    std::string upper;
    for (char c : name) {
        if (!isDeviceNameCharacter(c))
            return std::nullopt;
        // Only ASCII a to z changes, so "com-1" becomes "COM-1".
        upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return upper;
}

int pollTimeout(Deadline deadline) {
    if (deadline == Deadline::max())
        return -1;
    auto left = timeLeft(deadline).count();
    // The timeout is clamped to INT_MAX milliseconds, about 24.8 days. A later deadline simply
    // makes the caller poll again.
    return static_cast<int>(std::min<decltype(left)>(left, INT_MAX));
}

void drainWake(int fd) {
    uint64_t count;
    // Reads until the non-blocking eventfd reports it is empty.
    while (::read(fd, &count, sizeof count) > 0) {
    }
}

void signalWake(int fd) {
    uint64_t one = 1;
    ssize_t written = ::write(fd, &one, sizeof one);
    (void)written;  // a full counter already wakes the waiter
}

} // namespace lumitra::platform::device_protocol
