#pragma once
// The control socket: a Unix stream socket on which tests and the command
// line read and change the simulator's state while it runs. Each request is
// one line of text, each reply one line: "OK", "OK <value>" or
// "ERR <message>". A connection may carry several requests.

#include <filesystem>
#include <functional>
#include <memory>
#include <poll.h>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace termsim {

class ControlServer {
public:
    using Handler = std::function<std::string(std::string_view request)>;

    // Refuses a path where a live simulator listens or where something other
    // than a socket lies; a socket left by a dead simulator is replaced.
    static std::unique_ptr<ControlServer> listen(const std::filesystem::path& path, std::string* error);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The descriptors to wait on, appended in the order service expects.
    void appendPollFds(std::vector<pollfd>& fds) const;
    void service(std::span<const pollfd> fds, const Handler& handler);

private:
    struct Client {
        int fd;
        std::string input;
        bool closed = false;
    };

    ControlServer() = default;
    void acceptClients();
    void serviceClient(Client& client, const Handler& handler);

    static constexpr size_t kMaxRequest = 64 * 1024;

    std::filesystem::path path_;
    int listener_ = -1;
    std::vector<Client> clients_;
};

} // namespace termsim
