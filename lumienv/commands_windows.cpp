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
    Arguments words;
    Milliseconds timeout = kDefaultSendTimeout;
    bool post = false;
    bool valid = true;
};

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
            ++i;
        } else {
            options.words.push_back(args[i]);
        }
    }
    return options;
}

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

std::optional<WindowRef> find(const std::string& title) {
    auto window = findWindow(title);
    if (!window)
        std::fprintf(stderr, "lumienv: no window \"%s\"\n", title.c_str());
    return window;
}

} // namespace

int commandWindows(const Arguments& args) {
    if (!args.empty())
        return usageError("usage: windows");
    for (const auto& window : listWindows())
        std::printf("%d\t%s\n", window.pid, window.title.c_str());
    return kOk;
}

int commandWait(const Arguments& args) {
    Options options = parseOptions(args);
    if (!options.valid || options.words.size() != 1)
        return usageError("usage: wait TITLE [--timeout MS]");
    auto deadline = std::chrono::steady_clock::now() + options.timeout;
    while (!findWindow(options.words[0])) {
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
    return window ? windowFailure(activateWindow(*window), args[0]) : kNoWindow;
}

int commandClose(const Arguments& args) {
    if (args.size() != 1)
        return usageError("usage: close TITLE");
    auto window = find(args[0]);
    return window ? windowFailure(closeWindow(*window), args[0]) : kNoWindow;
}

} // namespace lumitra::lumienv
