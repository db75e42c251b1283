/*
 * Turns bytes from the serial line into the terminal's answers, one answer string per finished
 * command or loader verdict. receive sends each byte either to the firmware loader while in loader
 * mode, or to the command reader, whose finished items go to answerCommandItem. That method lets a
 * queued reply fault stand in for a plain command line. Otherwise it hands the item to the
 * interpreter and then acts on the effects it reports: it tells the listener of a record change
 * and switches into the loader. powerCycle clears loader mode and takes the running firmware
 * version from the last two flashed bytes.
 */
#include "terminal.h"

namespace termsim {

// state_ is declared before interpreter_, so it is built first and the interpreter's reference to
// it is valid; reordering those members would break that.
Terminal::Terminal(TerminalState initial, TerminalListener& listener)
    : state_(std::move(initial)), listener_(listener), interpreter_(state_), loader_(listener) {}

std::vector<std::string> Terminal::receive(std::span<const uint8_t> bytes, TimePoint now) {
    std::vector<std::string> answers;
    for (uint8_t byte : bytes) {
        std::string answer;
        // The mode is checked per byte, so bytes after the loader access command in the same chunk
        // already go to the loader.
        if (inLoader_) {
            answer = loader_.receive(byte, now);
        } else if (auto item = reader_.feed(byte)) {
            answer = answerCommandItem(*item);
        }
        // Bytes that finish nothing give an empty answer and add no entry, so "AT\rAT\r" in one
        // chunk yields two entries.
        if (!answer.empty())
            answers.push_back(std::move(answer));
    }
    return answers;
}

// A reply fault takes the place of the command: it is not carried out.
std::optional<std::string> Terminal::chosenReply(const CommandItem& item) {
    // Only plain lines can be replaced; overlong lines, frames and lines naming no known command
    // always run normally.
    if (item.kind != CommandItem::Kind::Line || replyFaults_.empty())
        return std::nullopt;
    auto command = commandOfLine(item.text);
    if (!command)
        return std::nullopt;
    auto reply = replyFaults_.take(*command);
    if (reply)
        listener_.note("fault reply: the command is answered as chosen, not carried out");
    return reply;
}

std::string Terminal::answerCommandItem(const CommandItem& item) {
    // Returning here skips the effects, so a faulted command neither changes the record nor enters
    // the loader.
    if (auto reply = chosenReply(item))
        return *reply;
    CommandEffects effects;
    std::string answer;
    switch (item.kind) {
    case CommandItem::Kind::Line:
        answer = interpreter_.answerLine(item.text, effects);
        break;
    case CommandItem::Kind::OverlongLine:
        answer = interpreter_.answerOverlongLine();
        break;
    case CommandItem::Kind::Frame:
        answer = interpreter_.answerFrame(item.text, effects);
        break;
    }
    // The listener hears of the new record before the loader is entered.
    if (effects.recordChanged)
        listener_.recordChanged(state_.record);
    if (effects.enterLoader)
        enterLoader();
    return answer;
}

void Terminal::enterLoader() {
    inLoader_ = true;
    // Any half-read command bytes are dropped so they cannot join a later line.
    reader_.reset();
    loader_.enter();
    listener_.note("firmware loader entered");
}

void Terminal::powerCycle() {
    const std::vector<uint8_t>& flashed = loader_.flashed();
    // Two bytes are needed for the version trailer; with fewer, the firmware stays as it was.
    if (flashed.size() >= 2) {
        auto loaded = FirmwareVersion::fromImageTrailer(flashed[flashed.size() - 2], flashed.back());
        if (loaded)
            state_.identity.firmware = *loaded;
        listener_.note(loaded ? "power cycle: running firmware " + loaded->text()
                              : std::string("power cycle: loaded image has no readable version"));
    } else {
        listener_.note("power cycle");
    }
    inLoader_ = false;
    loader_.reset();
    reader_.reset();
    // A configuration write cut short by the power cycle must be sent again from its first half.
    state_.firstHalf.reset();
    state_.secondHalf.reset();
}

std::string_view Terminal::modeText() const {
    if (!inLoader_)
        return "command";
    return loader_.phase() == FirmwareLoader::Phase::AwaitingStart ? "loader-start" : "loader-blocks";
}

} // namespace termsim
