#pragma once
// A real FTP server on 127.0.0.1 for the tests: Debian's pyftpdlib serving a
// directory on a free port, as is or with faults (ftp_server.py).

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lumitra/testsupport/child_process.h"

namespace lumitra::wload30d::testing {

class FtpServerProcess {
public:
    // `faults`: ftp_server.py options ("--hostile", "--stall", "NAME:BYTES");
    // none runs `python3 -m pyftpdlib` itself. Nothing when it does not
    // start listening.
    static std::unique_ptr<FtpServerProcess> start(const std::filesystem::path& directory,
                                                   std::vector<std::string> faults = {});
    int port() const { return port_; }
    std::string url() const { return "ftp://127.0.0.1:" + std::to_string(port_); }

private:
    std::unique_ptr<testsupport::ChildProcess> process_;
    int port_ = 0;
};

// A port nobody listens on right now.
int freePort();

} // namespace lumitra::wload30d::testing
