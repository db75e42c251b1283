#pragma once
// The pseudo-terminal that stands for the serial line. The simulator holds
// the master side; the PC's programs open the slave device (directly or
// through a COM port link).
//
// A real line loses what the terminal sends while the PC's port is closed,
// and a PC that closes its port loses what it had not read. The simulator
// does the same, and learns whether a PC holds the port from the master
// itself: while a slave handle is open, reading the master gives the PC's
// bytes or nothing yet (EAGAIN); once the last handle is closed it gives the
// bytes still on their way and then EIO, and poll reports a hang-up for as
// long as the port stays closed. So the master is waited on only while the
// port is open. While it is closed, the open watch (inotify on the device)
// wakes the simulator to read the master again. Its events are wake-ups and
// nothing more: they are never counted, because inotify merges identical
// events that follow each other, and an open merged away must not leave the
// PC's bytes unread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace termsim {

class PseudoTerminal {
public:
    // A new pseudo-terminal in raw mode, 8 data bits, 115200 bit/s until the
    // PC sets its own line; its port reads as closed until a PC opens it.
    static std::unique_ptr<PseudoTerminal> create(std::string* error);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int master() const { return master_; }        // -1 after hang-up
    int openWatch() const { return watch_; }      // readable after the device was opened or closed
    const std::filesystem::path& device() const { return device_; }

    // What the last read of the master found; false after a hang-up.
    bool pcHasPortOpen() const { return portOpen_ && master_ >= 0; }
    bool hungUp() const { return master_ < 0; }

    // Empties the open watch. Done before the master is read, so an open
    // that comes after the read leaves an event that ends the next wait.
    void takeOpenEvents();

    enum class Input {
        Bytes,     // bytes the PC sent; more may follow
        Drained,   // a PC holds the port and nothing more is waiting
        PortFree,  // no PC holds the port and nothing is left to read
    };
    // Reads what the PC sent into buffer (count set for Bytes), and follows
    // the port: bytes or a drained line mean a PC has it open, a free port
    // means the last PC handle is closed.
    Input read(std::span<uint8_t> buffer, size_t* count);

    // Drops what the terminal sent and the PC did not read.
    void discardUnreadAnswers();

    // Hangs up the line for good: the master is closed, the PC's side sees
    // the hang-up.
    void hangUp();

private:
    PseudoTerminal() = default;

    int master_ = -1;
    int watch_ = -1;
    std::filesystem::path device_;
    bool portOpen_ = false;
};

} // namespace termsim
