/*
 * Shows an error box as a published window and blocks until it is answered. `ErrorBoxHandler`
 * serves the window's text and OK button to other programs and marks the box answered on OK or
 * close. `showErrorBox` publishes it and waits on that mark, withdrawing the window when it
 * returns.
 */
#include "message_box.h"

#include "lumitra/platform/windows.h"

#include <condition_variable>
#include <mutex>

namespace lumitra::qbxbacp {

namespace {

// Answers come from other programs through the published-window service, on
// its own thread; the showing thread waits for the first of them.
class ErrorBoxHandler : public platform::WindowHandler {
public:
    explicit ErrorBoxHandler(std::string text) : text_(std::move(text)) {}

    // Only the OK id answers; any other command is refused with NoControl and leaves the shower
    // waiting.
    platform::WindowError command(int id) override {
        if (id != platform::kIdOk)
            return platform::WindowError::NoControl;
        answer();
        return platform::WindowError::None;
    }
    std::optional<std::string> controlText(const platform::ControlAddress& address) override {
        if (address.id == platform::kIdMessageText)
            return text_;
        if (address.id == platform::kIdOk)
            return "OK";
        return std::nullopt;
    }
    platform::WindowError setControl(const platform::ControlAddress&, std::string_view) override {
        return platform::WindowError::Refused;
    }
    std::vector<platform::ControlInfo> controls() override {
        platform::ControlInfo text;
        text.id = platform::kIdMessageText;
        text.kind = "static";
        text.text = text_;
        platform::ControlInfo ok;
        ok.id = platform::kIdOk;
        ok.kind = "button";
        ok.text = "OK";
        return {text, ok};
    }
    void activate() override {}
    void close() override { answer(); }

    void awaitAnswer() {
        std::unique_lock lock(mutex_);
        // The predicate lets an answer that came before the wait still count, and guards against
        // spurious wakeups.
        answered_.wait(lock, [this] { return isAnswered_; });
    }

private:
    void answer() {
        {
            std::lock_guard lock(mutex_);
            isAnswered_ = true;
        }
        // Notified after the lock is released, so the woken waiter need not block on the mutex
        // again.
        answered_.notify_all();
    }

    std::string text_;
    std::mutex mutex_;
    std::condition_variable answered_;
    bool isAnswered_ = false;
};

} // namespace

int showErrorBox(const std::string& caption, const std::string& text) {
    auto handler = std::make_shared<ErrorBoxHandler>(text);
    platform::PublishedWindow box(caption, handler);
    handler->awaitAnswer();
    return platform::kIdOk;
}

} // namespace lumitra::qbxbacp
