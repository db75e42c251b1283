/*
 * Implements the shared local-socket helpers declared in local_socket.h. It builds abstract Unix
 * addresses and checks that the peer runs as the same effective user. It reads one SOCK_SEQPACKET
 * packet, telling an empty packet from a hang-up, and encodes or decodes the fixed 12-byte-header
 * frame.
 */
#include "local_socket.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lumitra::platform::local_socket {

AbstractAddress abstractAddress(std::string_view name) {
    AbstractAddress result;
    result.address.sun_family = AF_UNIX;
    // One byte of sun_path is kept for the leading zero, so longer names are silently cut.
    size_t length = std::min(name.size(), sizeof result.address.sun_path - 1);
    std::memcpy(result.address.sun_path + 1, name.data(), length);
    // The length counts the leading zero byte plus the name; a name "abc" gives offsetof(sun_path)
    // + 4, and no terminating zero is included.
    result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    return result;
}

std::optional<ucred> peerCredentials(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return std::nullopt;
    return peer;
}

bool isSameUser(const ucred& peer) { return peer.uid == ::geteuid(); }

bool peerIsSameUser(int fd) {
    auto peer = peerCredentials(fd);
    return peer && isSameUser(*peer);
}

namespace {

// Whether the other end of a connection has gone (after recv() gave 0).
bool peerHungUp(int fd) {
    // A zero timeout only samples the current state. POLLRDHUP reports an orderly shutdown by the
    // peer even when no data is readable.
    pollfd watched{fd, POLLIN | POLLRDHUP, 0};
    int ready;
    do {
        ready = ::poll(&watched, 1, 0);
    } while (ready < 0 && errno == EINTR);
    // A poll failure other than EINTR is treated as a hang-up; no events at all means the
    // connection is still up.
    return ready != 0 && (ready < 0 || (watched.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)));
}

} // namespace

ReceivedPacket receivePacket(int fd, std::span<uint8_t> buffer, bool blocking) {
    // MSG_TRUNC makes recv return the packet's full length even when the buffer is shorter, which
    // fills ReceivedPacket::size.
    int flags = MSG_TRUNC | (blocking ? 0 : MSG_DONTWAIT);
    ssize_t got;
    do {
        got = ::recv(fd, buffer.data(), buffer.size(), flags);
    } while (got < 0 && errno == EINTR);
    if (got > 0)
        return {Packet::Received, static_cast<size_t>(got)};
    if (got == 0)
        return {peerHungUp(fd) ? Packet::Closed : Packet::Empty};
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return {Packet::Nothing};
    // Any other recv error is reported as Closed, so callers see a single end-of-connection state.
    return {Packet::Closed};
}

namespace {

void putWord(std::vector<uint8_t>& bytes, uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(word >> shift));
}

uint32_t wordAt(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace

std::vector<uint8_t> encodeFrame(uint8_t kind, uint32_t first, uint32_t second, std::span<const uint8_t> payload) {
    // The kind byte and three zero bytes come first. Each word follows least significant byte
    // first, so first = 0x01020304 is stored as 04 03 02 01.
    std::vector<uint8_t> bytes{kind, 0, 0, 0};
    bytes.reserve(kFrameHeaderSize + payload.size());
    putWord(bytes, first);
    putWord(bytes, second);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

std::optional<Frame> decodeFrame(std::span<const uint8_t> bytes, uint8_t lastKind, size_t maxSize) {
    if (bytes.size() < kFrameHeaderSize || bytes.size() > maxSize)
        return std::nullopt;
    const uint8_t kind = bytes[0];
    // Kind 0, kinds above lastKind and any non-zero padding byte all reject the frame, as do sizes
    // under the header or over maxSize.
    if (kind < 1 || kind > lastKind || bytes[1] || bytes[2] || bytes[3])
        return std::nullopt;
    Frame frame;
    frame.kind = kind;
    frame.first = wordAt(bytes.data() + 4);
    frame.second = wordAt(bytes.data() + 8);
    frame.payload.assign(bytes.begin() + kFrameHeaderSize, bytes.end());
    return frame;
}

} // namespace lumitra::platform::local_socket
