// Single-instance claims: an exclusive flock on run/claims/<title in hex>.lock.
// The kernel gives the lock to one open file at a time and takes it back when
// the holder closes it or dies, so two programs starting at once cannot both
// win and a crashed one leaves nothing behind.

#include "lumitra/platform/windows.h"

#include "lumitra/platform/environment.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumitra::platform {

namespace {

// File names stay short enough for any file system: a long title is named by
// its first bytes and a hash of the whole.
constexpr size_t kMaxHexTitle = 96;

std::string claimFileName(std::string_view title) {
    static const char digits[] = "0123456789abcdef";
    std::string name;
    for (unsigned char c : title.substr(0, kMaxHexTitle)) {
        name += digits[c >> 4];
        name += digits[c & 0xF];
    }
    if (title.size() > kMaxHexTitle) {
        uint64_t hash = 14695981039346656037ull;
        for (unsigned char c : title) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
        name += '-';
        for (int shift = 60; shift >= 0; shift -= 4)
            name += digits[(hash >> shift) & 0xF];
    }
    return name + ".lock";
}

} // namespace

std::unique_ptr<InstanceClaim> InstanceClaim::tryClaim(std::string_view title) {
    auto directory = Environment::current().runDirectory() / "claims";
    ::mkdir(Environment::current().runDirectory().c_str(), 0700);
    ::mkdir(directory.c_str(), 0700);
    auto path = directory / claimFileName(title);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<InstanceClaim>(new InstanceClaim(fd));
}

InstanceClaim::InstanceClaim(int fd) : fd_(fd) {}

InstanceClaim::~InstanceClaim() {
    ::close(fd_);
}

} // namespace lumitra::platform
