#pragma once
// What travels between a DDE client and server, and the one place that
// opens their sockets.
//
// Every message is one packet: a 12-byte header (kind, three zero bytes, two
// little-endian 32-bit words) followed by the payload.
//   connect:   0, 0; payload = topic                  (client -> server)
//   connected: 0, 1 accepted / 0 refused               (server -> client)
//   execute:   transaction id, 0; payload = data       (client -> server)
//   ack:       transaction id, DdeAck                  (server -> client)

#include "lumitra/platform/dde.h"

#include "local_socket.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace lumitra::platform::dde_wire {

enum class Kind : uint8_t { Connect = 1, Connected = 2, Execute = 3, Ack = 4 };

inline constexpr size_t kHeaderSize = local_socket::kFrameHeaderSize;
inline constexpr size_t kMaxMessage = kHeaderSize + kMaxDdeData;
inline constexpr size_t kMaxTopic = 255;

struct Message {
    Kind kind{};
    uint32_t first = 0;
    uint32_t second = 0;
    std::vector<uint8_t> payload;
};

std::vector<uint8_t> encode(Kind kind, uint32_t first, uint32_t second, std::span<const uint8_t> payload = {});
std::optional<Message> decode(std::span<const uint8_t> bytes);

enum class Received { Message, Nothing, Malformed, Closed };
// Reads one packet without blocking.
Received receive(int fd, Message& message);
// Sends one packet; false when the peer is gone or would not take it.
bool send(int fd, const std::vector<uint8_t>& bytes, bool blocking);

// A plain service name in upper case: 1 to 64 letters, digits, '_' and '-'.
std::optional<std::string> plainServiceName(std::string_view name);
// 1 to kMaxTopic bytes, no control characters.
bool isTopicName(std::string_view topic);

// The sockets of a service. The addressing (abstract names) and the same-user
// check (SO_PEERCRED) live here only, so they can move to a helper shared
// with the device and window sockets.
struct Endpoint {
    int fd = -1;
    DdeError error = DdeError::None;
};
// Connects to the abstract socket `name` (SOCK_SEQPACKET, close-on-exec) and
// checks that its server runs as this user. NotRunning at once when nobody
// listens there.
Endpoint connectSameUser(std::string_view name);
// Binds and listens on the abstract socket `name`, non-blocking. InUse when
// it is taken.
Endpoint listenOn(std::string_view name);
// Whether the peer of a connected socket runs as this user.
bool peerIsSameUser(int fd);

// Milliseconds for poll(): -1 without a deadline, never negative otherwise.
int pollTimeout(std::chrono::steady_clock::time_point deadline);

} // namespace lumitra::platform::dde_wire
