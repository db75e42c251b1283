/*
 * Keeps the files in the environment's run directory. logFile and stateFile name them, and logLine
 * formats one control as hex code, name and device. ControlLog appends such lines to a descriptor
 * opened once for appending. readLines reads a file back line by line, and replaceFile swaps in
 * new contents by writing a sibling file and renaming it over the old one. writeAll is the shared
 * loop that pushes a whole buffer through write().
 */
#include "modem_files.h"

#include "modem_codes.h"

#include "lumitra/platform/environment.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

namespace vmodemd {

namespace fs = std::filesystem;

namespace {

// write() may take fewer bytes than asked, so the rest is sent next: after 3 of 10 bytes, 7
// remain. EINTR is retried, while any other error or a zero-byte write returns false so the loop
// cannot spin.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

} // namespace

fs::path logFile(const lumitra::platform::Environment& environment) {
    return environment.runDirectory() / "vmodemd.log";
}

fs::path stateFile(const lumitra::platform::Environment& environment) {
    return environment.runDirectory() / "vmodemd.state";
}

std::string logLine(uint32_t code, std::string_view device) {
    char hex[16];
    // The format pads to eight uppercase hex digits, so 0x22000B prints as 0x0022000B; 16 bytes
    // hold those 10 characters and the terminator.
    std::snprintf(hex, sizeof hex, "0x%08X", code);
    return std::string(hex) + " " + std::string(controlName(code)) + " " + std::string(device);
}

// O_APPEND puts each write at the current end of the file, and O_NOFOLLOW refuses a symbolic link
// as the last path component; a failed open leaves fd_ at -1.
ControlLog::ControlLog(const fs::path& path)
    : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600)) {}

ControlLog::~ControlLog() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool ControlLog::append(std::string_view line) {
    // The newline is joined to the line so both go through one writeAll call; without an open
    // descriptor nothing is written and false is returned.
    return fd_ >= 0 && writeAll(fd_, std::string(line) + "\n");
}

std::vector<std::string> readLines(const fs::path& path) {
    std::vector<std::string> lines;
    // A missing file leaves the stream failed, so getline stops at once and the result is empty.
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

bool replaceFile(const fs::path& path, std::string_view contents) {
    // The temporary sits in the same directory, so the rename stays on one file system; for
    // vmodemd.state it is .vmodemd.state.new.
    fs::path aside = path.parent_path() / ("." + path.filename().string() + ".new");
    int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    bool written = writeAll(fd, contents);
    ::close(fd);
    // On a failed write or rename the temporary is removed and the target keeps its old contents.
    if (!written || ::rename(aside.c_str(), path.c_str()) != 0) {
        ::unlink(aside.c_str());
        return false;
    }
    return true;
}

} // namespace vmodemd
