#pragma once
// Sending one request to a running simulator's control socket. Used by
// `termsim ctl` and by the test client.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace termsim {

struct ControlReply {
    bool ok = false;    // "OK ..." rather than "ERR ..."
    std::string text;   // the value or the message
};

// Nothing when the socket cannot be reached or does not answer in time
// (error says why).
std::optional<ControlReply> sendControlRequest(const std::filesystem::path& socket, std::string_view request,
                                               std::chrono::milliseconds timeout, std::string* error = nullptr);

} // namespace termsim
