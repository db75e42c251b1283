#pragma once
// The terminal as seen from the serial line: bytes in, answers out. In
// command mode it reads command lines and DLE frames; after the loader's
// access command every byte goes to the firmware loader until a power cycle.
// Each answer is what the terminal sends for one command (or one loader
// verdict), so faults can shape answers one by one.

#include "clock.h"
#include "command_interpreter.h"
#include "command_reader.h"
#include "firmware_loader.h"
#include "reply_faults.h"
#include "terminal_state.h"

#include <span>
#include <string>
#include <vector>

namespace termsim {

class TerminalListener : public LoaderListener {
public:
    virtual void recordChanged(const ConfigRecord& record) = 0;
};

class Terminal {
public:
    Terminal(TerminalState initial, TerminalListener& listener);

    std::vector<std::string> receive(std::span<const uint8_t> bytes, TimePoint now);
    std::optional<TimePoint> nextDeadline() const { return loader_.idleDeadline(); }
    void tick(TimePoint now) { loader_.tick(now); }

    // Switching the terminal off and on: back to command mode, running the
    // firmware last loaded (the version in the last two bytes of the last
    // block accepted), with a write in progress forgotten.
    void powerCycle();
    // Puts the terminal into its loader as the access command does: a
    // terminal left in its loader by an earlier, broken transfer.
    void enterLoader();

    bool inLoader() const { return inLoader_; }
    std::string_view modeText() const;

    TerminalState& state() { return state_; }
    const TerminalState& state() const { return state_; }
    ReplyFaults& replyFaults() { return replyFaults_; }
    const ReplyFaults& replyFaults() const { return replyFaults_; }
    FirmwareLoader& loader() { return loader_; }
    const FirmwareLoader& loader() const { return loader_; }

private:
    std::string answerCommandItem(const CommandItem& item);
    std::optional<std::string> chosenReply(const CommandItem& item);

    TerminalState state_;
    TerminalListener& listener_;
    CommandReader reader_;
    CommandInterpreter interpreter_;
    FirmwareLoader loader_;
    ReplyFaults replyFaults_;
    bool inLoader_ = false;
};

} // namespace termsim
