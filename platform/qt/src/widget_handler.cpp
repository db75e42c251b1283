#include "widget_handler.h"

#include "controls.h"

#include <QMetaObject>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <condition_variable>

namespace lumitra::platform::qt {

namespace {

// The result of work handed to another thread, and the wait for it.
template <typename Result>
class Exchange {
public:
    explicit Exchange(Result gone) : result_(std::move(gone)) {}

    void finish(std::optional<Result> result) {
        std::lock_guard lock(mutex_);
        if (finished_)
            return;
        if (result)
            result_ = std::move(*result);
        finished_ = true;
        done_.notify_all();
    }

    // Without a deadline of its own: a command may open a modal box that
    // holds it as long as the user takes, as a send waits on Windows. The
    // sender's deadline ends the sender's wait.
    Result wait() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return finished_; });
        return std::move(result_);
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    Result result_;
};

// Travels with the work; when the work is dropped unrun (its widget was
// destroyed first), the waiter is released with the "gone" result.
template <typename Result>
struct Completion {
    explicit Completion(std::shared_ptr<Exchange<Result>> shared) : exchange(std::move(shared)) {}
    ~Completion() { exchange->finish(std::nullopt); }
    Completion(const Completion&) = delete;
    Completion& operator=(const Completion&) = delete;
    std::shared_ptr<Exchange<Result>> exchange;
};

// The member function controls() hides the namespace of that name.
namespace ops = controls;

// The geometry is the one the program sets (setGeometry, move, resize): the
// part inside the frame, which a hidden window keeps.
WindowState stateOf(const QWidget* window) {
    WindowState state;
    state.visible = window->isVisible();
    state.topmost = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    state.active = window->isActiveWindow();
    state.minimized = window->isMinimized();
    QRect area = window->geometry();
    state.x = area.x();
    state.y = area.y();
    state.width = area.width();
    state.height = area.height();
    if (const QScreen* screen = window->screen()) {
        state.screenWidth = screen->geometry().width();
        state.screenHeight = screen->geometry().height();
    }
    return state;
}

} // namespace

WidgetWindowHandler::WidgetWindowHandler(QWidget* window) : attachment_(std::make_shared<Attachment>()) {
    attachment_->window = window;
    attachment_->thread = window->thread();
}

void WidgetWindowHandler::detach() {
    std::lock_guard lock(attachment_->mutex);
    attachment_->window = nullptr;
}

template <typename Result, typename Work>
Result WidgetWindowHandler::onWindowThread(Result gone, Work work) {
    if (QThread::currentThread() == attachment_->thread) {
        QWidget* window = attachment_->current();
        return window ? work(window) : gone;
    }
    auto exchange = std::make_shared<Exchange<Result>>(gone);
    {
        // Posting under the lock: the widget cannot be destroyed in between,
        // and once it is, its posted events are dropped with it.
        std::lock_guard lock(attachment_->mutex);
        if (!attachment_->window)
            return gone;
        auto completion = std::make_shared<Completion<Result>>(exchange);
        QMetaObject::invokeMethod(
            attachment_->window,
            [attachment = attachment_, completion, work]() mutable {
                if (QWidget* window = attachment->current())
                    completion->exchange->finish(work(window));
            },
            Qt::QueuedConnection);
    }
    return exchange->wait();
}

WindowError WidgetWindowHandler::command(int id) {
    return onWindowThread(WindowError::NotFound, [id](QWidget* window) { return ops::runCommand(window, id); });
}

WindowError WidgetWindowHandler::post(int id) {
    std::lock_guard lock(attachment_->mutex);
    if (!attachment_->window)
        return WindowError::NotFound;
    QMetaObject::invokeMethod(
        attachment_->window,
        [attachment = attachment_, id] {
            if (QWidget* window = attachment->current())
                ops::runCommand(window, id);
        },
        Qt::QueuedConnection);
    return WindowError::None;
}

std::optional<std::string> WidgetWindowHandler::controlText(const ControlAddress& address) {
    return onWindowThread(std::optional<std::string>(), [address](QWidget* window) -> std::optional<std::string> {
        QWidget* control = ops::findControl(window, address);
        if (!control)
            return std::nullopt;
        return ops::textOf(control);
    });
}

WindowError WidgetWindowHandler::setControl(const ControlAddress& address, std::string_view value) {
    return onWindowThread(WindowError::NotFound, [address, value = std::string(value)](QWidget* window) {
        QWidget* control = ops::findControl(window, address);
        return control ? ops::setValue(control, value) : WindowError::NoControl;
    });
}

std::vector<ControlInfo> WidgetWindowHandler::controls() {
    return onWindowThread(std::vector<ControlInfo>(), [](QWidget* window) {
        std::vector<ControlInfo> infos;
        for (const auto& control : ops::controlsOf(window))
            infos.push_back(ops::describe(window, control));
        return infos;
    });
}

std::optional<WindowState> WidgetWindowHandler::state() {
    return onWindowThread(std::optional<WindowState>(),
                          [](QWidget* window) { return std::optional<WindowState>(stateOf(window)); });
}

void WidgetWindowHandler::activate() {
    onWindowThread(false, [](QWidget* window) {
        window->raise();
        window->activateWindow();
        return true;
    });
}

void WidgetWindowHandler::close() {
    onWindowThread(false, [](QWidget* window) { return window->close(); });
}

} // namespace lumitra::platform::qt
