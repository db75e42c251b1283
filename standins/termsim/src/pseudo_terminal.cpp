#include "pseudo_terminal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

namespace termsim {

namespace {

std::string systemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool setRawLine(int master) {
    termios settings{};
    if (::tcgetattr(master, &settings) != 0)
        return false;
    ::cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&settings, B115200);
    ::cfsetospeed(&settings, B115200);
    // On a pty master these settings apply to the slave side.
    return ::tcsetattr(master, TCSANOW, &settings) == 0;
}

} // namespace

std::unique_ptr<PseudoTerminal> PseudoTerminal::create(std::string* error) {
    std::unique_ptr<PseudoTerminal> pty(new PseudoTerminal());
    pty->master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty->master_ < 0) {
        *error = systemError("cannot create a pseudo-terminal");
        return nullptr;
    }
    char name[PATH_MAX];
    if (::grantpt(pty->master_) != 0 || ::unlockpt(pty->master_) != 0 ||
        ::ptsname_r(pty->master_, name, sizeof name) != 0) {
        *error = systemError("cannot unlock the pseudo-terminal");
        return nullptr;
    }
    pty->device_ = name;
    int flags = ::fcntl(pty->master_, F_GETFL);
    if (flags < 0 || ::fcntl(pty->master_, F_SETFL, flags | O_NONBLOCK) != 0 || !setRawLine(pty->master_)) {
        *error = systemError("cannot set up the pseudo-terminal");
        return nullptr;
    }
    pty->watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (pty->watch_ < 0 ||
        ::inotify_add_watch(pty->watch_, name, IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        *error = systemError("cannot watch the pseudo-terminal");
        return nullptr;
    }
    return pty;
}

PseudoTerminal::~PseudoTerminal() {
    if (watch_ >= 0)
        ::close(watch_);
    if (master_ >= 0)
        ::close(master_);
}

bool PseudoTerminal::readOpenEvents() {
    bool wasOpen = openHandles_ > 0;
    bool sawClose = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t got = ::read(watch_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t offset = 0; offset < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if (event->mask & IN_OPEN) {
                if (ownOpensToSkip_ > 0)
                    --ownOpensToSkip_;
                else
                    ++openHandles_;
            }
            if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
                if (ownClosesToSkip_ > 0) {
                    --ownClosesToSkip_;
                } else if (openHandles_ > 0) {
                    --openHandles_;
                    sawClose = true;
                }
            }
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    // A close followed at once by a new open cannot tell which unread bytes
    // were the old session's, so only a port left closed is cleaned.
    return (wasOpen || sawClose) && openHandles_ == 0;
}

bool PseudoTerminal::noteNoSlaveOpen() {
    if (openHandles_ == 0)
        return false;
    openHandles_ = 0;
    return true;
}

void PseudoTerminal::discardUnreadAnswers() {
    if (master_ < 0)
        return;
    // Only the slave side can flush its own input queue.
    int slave = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0)
        return;  // held exclusively by a new PC open; nothing to be done
    ++ownOpensToSkip_;
    ::tcflush(slave, TCIFLUSH);
    ::close(slave);
    ++ownClosesToSkip_;
}

void PseudoTerminal::hangUp() {
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
    if (watch_ >= 0)
        ::close(watch_);
    watch_ = -1;
    openHandles_ = 0;
}

} // namespace termsim
