#pragma once
// The messages between a device's clients and its server, and what both
// sides share to wait on their sockets.
//
// Every message is one packet: a 12-byte header (kind, three zero bytes, two
// little-endian 32-bit words) followed by the payload.
//   control: request id, control code; payload = input bytes   (client -> server)
//   answer:  request id, result                                 (server -> client)
//   event:   routine number, 0; payload = the routine's argument (server -> client)

#include "lumitra/platform/device.h"

#include "local_socket.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumitra::platform::device_protocol {

enum class MessageKind : uint8_t { Control = 1, Answer = 2, Event = 3 };

inline constexpr size_t kHeaderSize = local_socket::kFrameHeaderSize;
inline constexpr size_t kMaxMessage = kHeaderSize + kMaxDevicePayload;

struct Message {
    MessageKind kind{};
    uint32_t first = 0;
    uint32_t second = 0;
    std::vector<uint8_t> payload;
};

std::vector<uint8_t> encode(MessageKind kind, uint32_t first, uint32_t second, std::span<const uint8_t> payload);
// Nothing for bytes that are no message of ours.
std::optional<Message> decode(std::span<const uint8_t> bytes);

enum class ReceiveResult { Message, Nothing, Malformed, Closed };

// Reads one packet without blocking. A packet that is no message (an empty
// one, a cut one, an unknown kind) is Malformed; Closed only when the other
// end has gone.
ReceiveResult receiveMessage(int fd, Message& message);

enum class SendResult { Sent, WouldBlock, Closed };

SendResult sendPacket(int fd, const std::vector<uint8_t>& bytes, bool blocking);

// "sqbxmodm" -> "SQBXMODM"; nothing unless 1 to 64 letters, digits, '_' and '-'.
std::optional<std::string> plainDeviceName(std::string_view name);

// Milliseconds for poll(): -1 without a deadline, never negative otherwise.
int pollTimeout(Deadline deadline);

// The eventfd that ends a poll early.
void drainWake(int fd);
void signalWake(int fd);

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

} // namespace lumitra::platform::device_protocol
