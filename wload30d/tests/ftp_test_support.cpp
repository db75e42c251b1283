/*
 * Starts an FTP server as a python3 child listening on a loopback port, and waits until it accepts
 * connections. freePort finds a port by binding port 0 and reading back the one the kernel chose,
 * then closes the socket. start runs pyftpdlib as a module when there are no faults, or the test's
 * ftp_server.py with the fault options appended. It returns null when the child does not start or
 * never listens.
 */
#include "ftp_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "lumitra/wload30d/ftp_update.h"

namespace lumitra::wload30d::testing {

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A connect succeeds only once the server listens. Each probe opens and closes its own socket.
bool listening(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address = loopback(port);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

} // namespace

// Returns 0 if socket, bind or getsockname fails. The socket is closed before returning, so the
// port is free only until someone else binds it.
int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

std::unique_ptr<FtpServerProcess> FtpServerProcess::start(const std::filesystem::path& directory,
                                                          std::vector<std::string> faults) {
    auto server = std::unique_ptr<FtpServerProcess>(new FtpServerProcess);
    server->port_ = freePort();
    const std::string port = std::to_string(server->port_);
    const std::string user(kFtpUser), password(kFtpPassword);
    std::vector<std::string> arguments;
    if (faults.empty()) {
        arguments = {"-m", "pyftpdlib", "-i", "127.0.0.1", "-p", port, "-u", user, "-P", password, "-d",
                     directory.string()};
    } else {
        // With LUMITRA_SOURCE_DIR unset, the script path is taken relative to the working
        // directory.
        const char* source = std::getenv("LUMITRA_SOURCE_DIR");
        arguments = {std::string(source ? source : ".") + "/wload30d/tests/ftp_server.py", "--port", port, "--dir",
                     directory.string(), "--user", user, "--password", password};
        arguments.insert(arguments.end(), faults.begin(), faults.end());
    }
    server->process_ = std::make_unique<testsupport::ChildProcess>("/usr/bin/python3", arguments);
    // Polls listening() on the chosen port, and gives up with null if the child did not start or
    // the port never accepts.
    if (!server->process_->started() || !testsupport::waitUntil([&] { return listening(server->port_); }))
        return nullptr;
    return server;
}

} // namespace lumitra::wload30d::testing
