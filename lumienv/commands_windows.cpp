// lumienv windows, wait, send, text, set, controls, state, activate, close.

#include "commands.h"

#include "lumitra/platform/windows.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace lumitra::lumienv {

using namespace platform;

namespace {

// Base 0 takes decimal, 0x hex or leading-zero octal, limited to 0..0xFFFF: "0x3E9" and "1001"
// both give 1001, while "-1" and "70000" fail.
std::optional<int> parseInt(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    long number = std::strtol(text.c_str(), &end, 0);
    if (*end || number < 0 || number > 0xFFFF)
        return std::nullopt;
    return static_cast<int>(number);
}

// Splits "--timeout MS" and "--post" off the words.
struct Options {
    // The words left once the options are removed, in their original order.
    Arguments words;
    // Used as the send timeout and also as how long wait keeps polling.
    Milliseconds timeout = kDefaultSendTimeout;
    bool post = false;
    // Set to false when --timeout lacks a non-negative decimal count; callers then print usage.
    bool valid = true;
};

// Options may appear anywhere among the words. Unlike parseInt, the timeout is read in base 10
// only. Parsing stops at the first bad timeout.
Options parseOptions(const Arguments& args) {
    Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--post") {
            options.post = true;
        } else if (args[i] == "--timeout") {
            std::optional<int> ms;
            if (i + 1 < args.size()) {
                char* end = nullptr;
                long value = std::strtol(args[i + 1].c_str(), &end, 10);
                if (!*end && value >= 0)
                    ms = static_cast<int>(value);
            }
            if (!ms) {
                options.valid = false;
                return options;
            }
            options.timeout = Milliseconds(*ms);
            // Skips the count so it is not taken as a word.
            ++i;
        } else {
            options.words.push_back(args[i]);
        }
    }
    return options;
}

// Turns a platform error into a stderr message and an exit status. Refused shares the no-control
// status with NoControl, and None returns success without printing.
int windowFailure(WindowError error, const std::string& title) {
    switch (error) {
    case WindowError::None: return kOk;
    case WindowError::NotFound:
        std::fprintf(stderr, "lumienv: no window \"%s\"\n", title.c_str());
        return kNoWindow;
    case WindowError::NoControl:
        std::fprintf(stderr, "lumienv: \"%s\" has no such control\n", title.c_str());
        return kNoControl;
    case WindowError::Refused:
        std::fprintf(stderr, "lumienv: \"%s\" refused it\n", title.c_str());
        return kNoControl;
    case WindowError::TimedOut:
        std::fprintf(stderr, "lumienv: \"%s\" did not answer in time\n", title.c_str());
        return kTimedOut;
    case WindowError::Failed:
        std::fprintf(stderr, "lumienv: \"%s\" went away while answering\n", title.c_str());
        return kFailed;
    }
    return kFailed;
}

// "TITLE#N" (N from 1) or "TITLE@ID": nothing when the text has neither form.
struct SharedTitleAddress {
    // The text before the last '#' or '@'.
    std::string title;
    std::optional<int> position;   // 1 is the window FindWindow gives
    std::optional<int> controlId;  // the window of that title with this control
};

// Splits at the last '#' or '@', so a title that itself contains one still works: "Save #2#1"
// gives title "Save #2" and position 1. The number must have 1 to 5 digits, which keeps stoi
// within int. "#0" is refused, while "@0" means control id 0. A mark at the very start or end
// yields nullopt.
std::optional<SharedTitleAddress> parseSharedTitle(const std::string& text) {
    size_t mark = text.find_last_of("#@");
    if (mark == std::string::npos || mark == 0 || mark + 1 >= text.size())
        return std::nullopt;
    std::string number = text.substr(mark + 1);
    if (number.find_first_not_of("0123456789") != std::string::npos || number.size() > 5)
        return std::nullopt;
    SharedTitleAddress address{text.substr(0, mark), {}, {}};
    int value = std::stoi(number);
    if (text[mark] == '#') {
        if (value < 1)
            return std::nullopt;
        address.position = value;
    } else {
        address.controlId = value;
    }
    return address;
}

// Walks listWindows in order, counting only windows whose title matches exactly. The position form
// returns the N-th such window; the control form returns the first one whose controls include the
// id. A window whose controls cannot be listed is skipped.
std::optional<WindowRef> findSharedTitle(const SharedTitleAddress& address) {
    int seen = 0;
    for (const auto& window : listWindows()) {
        if (window.title != address.title)
            continue;
        if (address.position && ++seen == *address.position)
            return window;
        if (address.controlId) {
            auto controls = listControls(window);
            if (!controls)
                continue;
            for (const auto& control : *controls)
                if (control.id == *address.controlId)
                    return window;
        }
    }
    return std::nullopt;
}

// A title finds the window FindWindow would (of several with that title, the
// one published last: the dialog above its program's other windows); a title
// that no window has exactly may pick another of a shared title by its place
// in the listing ("TITLE#2") or by a control only it has ("TITLE@1004").
std::optional<WindowRef> find(const std::string& title) {
    // The exact title always comes first; the shared forms are tried only when no window has the
    // whole text as its title.
    auto window = findWindow(title);
    if (!window) {
        if (auto shared = parseSharedTitle(title))
            window = findSharedTitle(*shared);
    }
    // The message is printed here, so callers only return the no-window status.
    if (!window)
        std::fprintf(stderr, "lumienv: no window \"%s\"\n", title.c_str());
    return window;
}

} // namespace

int commandWindows(const Arguments& args) {
    if (!args.empty())
        return usageError("usage: windows");
    // Prints one tab-separated line of pid and title per window, in listWindows order.
    for (const auto& window : listWindows())
        std::printf("%d\t%s\n", window.pid, window.title.c_str());
    return kOk;
}

int commandWait(const Arguments& args) {
    Options options = parseOptions(args);
    if (!options.valid || options.words.size() != 1)
        return usageError("usage: wait TITLE [--timeout MS]");
    // steady_clock is used so that changes to the wall clock cannot stretch or cut the wait.
    auto deadline = std::chrono::steady_clock::now() + options.timeout;
    // Repeats find's lookup without its error message, because misses are expected while polling.
    auto present = [&] {
        if (findWindow(options.words[0]))
            return true;
        auto shared = parseSharedTitle(options.words[0]);
        return shared && findSharedTitle(*shared).has_value();
    };
    // The lookup runs before the deadline check, so a window already present succeeds even with a
    // timeout of 0. Polling every 20 ms means the wait can overrun the timeout by about one
    // interval.
    while (!present()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return windowFailure(WindowError::NotFound, options.words[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return kOk;
}

int commandSend(const Arguments& args) {
    Options options = parseOptions(args);
    if (!options.valid || options.words.size() != 2)
        return usageError("usage: send TITLE ID [--post] [--timeout MS]");
    auto id = parseInt(options.words[1]);
    if (!id)
        return usageError("not a command id: " + options.words[1]);
    auto window = find(options.words[0]);
    if (!window)
        return kNoWindow;
    // postCommand stops waiting once the command is queued, and sendCommand waits until it is
    // handled; both receive the timeout.
    WindowError error = options.post ? postCommand(*window, *id, options.timeout)
                                     : sendCommand(*window, *id, options.timeout);
    return windowFailure(error, options.words[0]);
}

int commandText(const Arguments& args) {
    if (args.size() != 2)
        return usageError("usage: text TITLE CONTROL");
    auto address = ControlAddress::parse(args[1]);
    if (!address)
        return usageError("not a control: " + args[1]);
    auto window = find(args[0]);
    if (!window)
        return kNoWindow;
    WindowError error = WindowError::None;
    auto text = controlText(*window, *address, &error);
    // No text with no error set is reported as no such control.
    if (!text)
        return windowFailure(error == WindowError::None ? WindowError::NoControl : error, args[0]);
    std::printf("%s\n", text->c_str());
    return kOk;
}

int commandSet(const Arguments& args) {
    if (args.size() != 3)
        return usageError("usage: set TITLE CONTROL VALUE");
    auto address = ControlAddress::parse(args[1]);
    if (!address)
        return usageError("not a control: " + args[1]);
    auto window = find(args[0]);
    if (!window)
        return kNoWindow;
    return windowFailure(setControl(*window, *address, args[2]), args[0]);
}

int commandControls(const Arguments& args) {
    if (args.size() != 1)
        return usageError("usage: controls TITLE");
    auto window = find(args[0]);
    if (!window)
        return kNoWindow;
    WindowError error = WindowError::None;
    auto controls = listControls(*window, &error);
    if (!controls)
        return windowFailure(error, args[0]);
    // The rows below print tab-separated in the header's column order.
    std::printf("page\tid\tkind\tenabled\tchecked\tvisible\tvalue\ttext\n");
    for (const auto& control : *controls)
        std::printf("%d\t%d\t%s\t%d\t%d\t%d\t%d\t%s\n", control.page, control.id, control.kind.c_str(),
                    control.enabled, control.checked, control.visible, control.value, control.text.c_str());
    return kOk;
}

int commandState(const Arguments& args) {
    if (args.size() != 1)
        return usageError("usage: state TITLE");
    auto window = find(args[0]);
    if (!window)
        return kNoWindow;
    WindowError error = WindowError::None;
    auto state = windowState(*window, &error);
    // Refused gets its own message and the general failure status here, not the no-control status
    // that windowFailure would give it.
    if (!state && error == WindowError::Refused) {
        std::fprintf(stderr, "lumienv: \"%s\" does not tell its state\n", args[0].c_str());
        return kFailed;
    }
    if (!state)
        return windowFailure(error, args[0]);
    std::printf("%s\n", toString(*state).c_str());
    return kOk;
}

int commandActivate(const Arguments& args) {
    if (args.size() != 1)
        return usageError("usage: activate TITLE");
    auto window = find(args[0]);
    // When find fails it has already printed the missing-window message.
    return window ? windowFailure(activateWindow(*window), args[0]) : kNoWindow;
}

int commandClose(const Arguments& args) {
    if (args.size() != 1)
        return usageError("usage: close TITLE");
    auto window = find(args[0]);
    return window ? windowFailure(closeWindow(*window), args[0]) : kNoWindow;
}

} // namespace lumitra::lumienv
