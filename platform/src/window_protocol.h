#pragma once
// The requests one process makes of another's windows, and their replies, as
// they travel over the publishing process's socket. Each message is one
// packet of a SOCK_SEQPACKET connection; numbers are in host byte order (both
// ends run on the same machine), texts are a 32-bit length and the bytes.
//
// A request: sequence, operation, window serial, process start, page, id,
// value text. A reply: sequence, error, then what the operation gives back.

#include "lumitra/platform/windows.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumitra::platform::window_protocol {

// Longest message either side sends or takes; a longer control listing is cut.
inline constexpr size_t kMaxMessage = 64 * 1024;

enum class Operation : uint8_t {
    Command = 1,
    Post,
    ControlText,
    SetControl,
    Controls,
    Activate,
    Close,
    State,
};

struct Request {
    Operation operation = Operation::Command;
    uint32_t serial = 0;
    uint64_t processStart = 0;
    int32_t page = 0;
    int32_t id = 0;
    std::string value;
};

struct Reply {
    WindowError error = WindowError::None;
    std::optional<std::string> text;      // ControlText
    std::vector<ControlInfo> controls;    // Controls
    std::optional<WindowState> state;     // State
};

std::string encodeRequest(uint32_t sequence, const Request& request);
// Nothing for a malformed message.
std::optional<Request> decodeRequest(std::string_view message, uint32_t* sequence);

// Cuts a control listing that would not fit kMaxMessage.
std::string encodeReply(uint32_t sequence, Operation operation, const Reply& reply);
std::optional<Reply> decodeReply(std::string_view message, Operation operation, uint32_t* sequence);

// Runs a request on a window's handler.
Reply serve(WindowHandler& handler, const Request& request);

// The abstract socket name (without the leading NUL) of a process's windows.
std::string socketName(int pid);

} // namespace lumitra::platform::window_protocol
