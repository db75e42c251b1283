#pragma once
// The pseudo-terminal that stands for the serial line. The simulator holds
// the master side; the PC's programs open the slave device (directly or
// through a COM port link).
//
// A real line loses what the terminal sends while the PC's port is closed,
// and a PC that closes its port loses what it had not read. The simulator
// does the same: it follows the opens and closes of the device (inotify),
// drops answers while no PC holds the port, and when the PC closes it
// discards the answer bytes the PC left unread. Following the opens also
// keeps the event loop from spinning on the hang-up state a pty master shows
// while no slave is open.

#include <filesystem>
#include <memory>
#include <string>

namespace termsim {

class PseudoTerminal {
public:
    // A new pseudo-terminal in raw mode, 8 data bits, 115200 bit/s until the
    // PC sets its own line.
    static std::unique_ptr<PseudoTerminal> create(std::string* error);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int master() const { return master_; }        // -1 after hang-up
    int openWatch() const { return watch_; }      // readable when the device was opened or closed
    const std::filesystem::path& device() const { return device_; }

    bool pcHasPortOpen() const { return openHandles_ > 0 && master_ >= 0; }
    bool hungUp() const { return master_ < 0; }

    // Reads the device's open and close events. True when the PC's last
    // handle was closed and none is open now.
    bool readOpenEvents();
    // The master reported that no slave is open (a fallback to the events).
    // True when this closes the port.
    bool noteNoSlaveOpen();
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
    int openHandles_ = 0;
    // The simulator's own opens of the device, whose events are not the PC's.
    int ownOpensToSkip_ = 0;
    int ownClosesToSkip_ = 0;
};

} // namespace termsim
