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

// A slave handle opened and closed once. Until then the master reads like a
// port held open with nothing to say; afterwards it reads as closed until a
// PC opens the device.
bool openAndCloseSlave(const std::filesystem::path& device) {
    int slave = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0)
        return false;
    ::close(slave);
    return true;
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
    if (flags < 0 || ::fcntl(pty->master_, F_SETFL, flags | O_NONBLOCK) != 0 || !setRawLine(pty->master_) ||
        !openAndCloseSlave(pty->device_)) {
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

void PseudoTerminal::takeOpenEvents() {
    if (watch_ < 0)
        return;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t got = ::read(watch_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
    }
}

PseudoTerminal::Input PseudoTerminal::read(std::span<uint8_t> buffer, size_t* count) {
    *count = 0;
    if (master_ < 0)
        return Input::PortFree;
    for (;;) {
        ssize_t got = ::read(master_, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got > 0) {
            portOpen_ = true;
            *count = static_cast<size_t>(got);
            return Input::Bytes;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            portOpen_ = true;
            return Input::Drained;
        }
        // EIO: the last slave handle is closed and its bytes are all read.
        // Any other failure leaves nothing to read either; the open watch
        // says when to try again.
        portOpen_ = false;
        return Input::PortFree;
    }
}

void PseudoTerminal::discardUnreadAnswers() {
    if (master_ < 0)
        return;
    // Only the slave side can flush the bytes the slave already holds (a
    // flush through the master reaches those still on their way only). This
    // open is over before the master is read again, and what the master says
    // then is the PC's, so it cannot be taken for a PC's open or close; its
    // watch events only cause one more look.
    int slave = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0)
        return;  // held exclusively (TIOCEXCL): the bytes cannot be reached
    ::tcflush(slave, TCIFLUSH);
    ::close(slave);
}

void PseudoTerminal::hangUp() {
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
    if (watch_ >= 0)
        ::close(watch_);
    watch_ = -1;
    portOpen_ = false;
}

} // namespace termsim
