#pragma once
// What the platform's local sockets share: abstract Unix socket addresses,
// the check that the other end runs as this user, and reading one packet of
// a SOCK_SEQPACKET connection. Published windows, devices and DDE use it.

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace lumitra::platform::local_socket {

// The address of an abstract socket: a zero byte, then the name (no
// terminating zero; the length says where it ends). A name longer than the
// address holds is cut.
struct AbstractAddress {
    sockaddr_un address{};
    socklen_t length = 0;
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }
};
AbstractAddress abstractAddress(std::string_view name);

// The credentials of the process at the other end of a connected socket.
std::optional<ucred> peerCredentials(int fd);
// Whether the other end runs as this process's effective user: an abstract
// socket name can be taken by anyone, so both ends check.
bool peerIsSameUser(int fd);
bool isSameUser(const ucred& peer);

// One packet read from a SOCK_SEQPACKET socket.
enum class Packet {
    Received,   // a packet of `size` bytes (it may be longer than the buffer: see `size`)
    Empty,      // a packet of no bytes, which no sender of ours makes
    Nothing,    // no packet waiting (only without blocking)
    Closed,     // the other end has gone, or the connection broke
};
struct ReceivedPacket {
    Packet packet;
    size_t size = 0;  // the packet's whole length, also when cut to the buffer
};

// Reads one packet. On a packet socket recv() returns 0 both for an empty
// packet and for a closed connection; the connection's hang-up state tells
// them apart.
ReceivedPacket receivePacket(int fd, std::span<uint8_t> buffer, bool blocking);

// The frame devices and DDE both send in one packet: a kind byte, three zero
// bytes, two 32-bit words (little-endian) and the payload.
inline constexpr size_t kFrameHeaderSize = 12;
struct Frame {
    uint8_t kind = 0;
    uint32_t first = 0;
    uint32_t second = 0;
    std::vector<uint8_t> payload;
};
std::vector<uint8_t> encodeFrame(uint8_t kind, uint32_t first, uint32_t second, std::span<const uint8_t> payload);
// Nothing for bytes that are no frame with a kind from 1 to `lastKind`
// within `maxSize` bytes.
std::optional<Frame> decodeFrame(std::span<const uint8_t> bytes, uint8_t lastKind, size_t maxSize);

} // namespace lumitra::platform::local_socket
