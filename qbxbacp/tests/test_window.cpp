// qbxbacp_test_window: a stand-in window for the agent's tests and the demo.
//   publish TITLE FILE     publish a window titled TITLE; every command it is
//                          sent is appended to FILE as a line with its id;
//                          ends when the window is closed or on SIGTERM
//   wait TITLE [--gone]    wait (up to 20 s) until a window with TITLE exists
//                          (or no longer exists)
//   send TITLE ID          send command ID and wait until it is handled
//   text TITLE ID          print the text of control ID
//   close TITLE            close the window
// Exit status: 0 done, 1 failed or timed out, 2 bad arguments, 4 no window.

#include "lumitra/platform/windows.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace platform = lumitra::platform;

std::atomic<bool> closed{false};

class RecordingHandler : public platform::WindowHandler {
public:
    explicit RecordingHandler(std::string file) : file_(std::move(file)) {}
    platform::WindowError command(int id) override {
        std::string line = std::to_string(id) + "\n";
        int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return platform::WindowError::Failed;
        bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        ::close(fd);
        return written ? platform::WindowError::None : platform::WindowError::Failed;
    }
    std::optional<std::string> controlText(const platform::ControlAddress&) override { return std::nullopt; }
    platform::WindowError setControl(const platform::ControlAddress&, std::string_view) override {
        return platform::WindowError::NoControl;
    }
    std::vector<platform::ControlInfo> controls() override { return {}; }
    void activate() override {}
    void close() override { closed = true; }

private:
    std::string file_;
};

int publish(const std::string& title, const std::string& file) {
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    // Blocked before the window's service threads start, so they inherit it.
    ::pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    platform::PublishedWindow window(title, std::make_shared<RecordingHandler>(file));
    timespec slice{0, 50'000'000};
    while (!closed) {
        if (::sigtimedwait(&stopping, nullptr, &slice) > 0)
            break;
    }
    return 0;
}

int wait(const std::string& title, bool gone) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (platform::findWindow(title).has_value() == gone) {
        if (std::chrono::steady_clock::now() >= deadline)
            return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

std::optional<int> parseId(const char* text) {
    char* end = nullptr;
    long id = std::strtol(text, &end, 0);
    if (!*text || *end || id < 0 || id > 0xFFFF)
        return std::nullopt;
    return static_cast<int>(id);
}

int exitFor(platform::WindowError error) {
    switch (error) {
    case platform::WindowError::None: return 0;
    case platform::WindowError::NotFound: return 4;
    default: return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "publish" && argc == 4)
        return publish(argv[2], argv[3]);
    if (command == "wait" && (argc == 3 || (argc == 4 && std::string(argv[3]) == "--gone")))
        return wait(argv[2], argc == 4);
    if (command == "close" && argc == 3) {
        auto window = platform::findWindow(argv[2]);
        return window ? exitFor(platform::closeWindow(*window)) : 4;
    }
    if ((command == "send" || command == "text") && argc == 4) {
        auto id = parseId(argv[3]);
        if (!id)
            return 2;
        auto window = platform::findWindow(argv[2]);
        if (!window)
            return 4;
        if (command == "send")
            return exitFor(platform::sendCommand(*window, *id));
        platform::WindowError error = platform::WindowError::None;
        auto text = platform::controlText(*window, {0, *id}, &error);
        if (!text)
            return exitFor(error == platform::WindowError::None ? platform::WindowError::Failed : error);
        std::printf("%s\n", text->c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: qbxbacp_test_window publish TITLE FILE | wait TITLE [--gone] | "
                         "send TITLE ID | text TITLE ID | close TITLE\n");
    return 2;
}
