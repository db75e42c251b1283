#pragma once
// The handler of a published widget window. Requests arrive on serving
// threads; each is carried out on the widget's thread, between its events (or
// inside a modal loop that thread runs), while the serving thread waits. A
// request on the widget's own thread is carried out at once.

#include "lumitra/platform/windows.h"

#include <memory>
#include <mutex>

class QThread;
class QWidget;

namespace lumitra::platform::qt {

class WidgetWindowHandler final : public WindowHandler {
public:
    explicit WidgetWindowHandler(QWidget* window);

    // Called on the widget's thread while the widget is being destroyed:
    // requests after this find no window.
    void detach();

    WindowError command(int id) override;
    WindowError post(int id) override;
    std::optional<std::string> controlText(const ControlAddress& address) override;
    WindowError setControl(const ControlAddress& address, std::string_view value) override;
    std::vector<ControlInfo> controls() override;
    std::optional<WindowState> state() override;
    void activate() override;
    void close() override;

    // The widget, shared with the work handed to its thread, which may outlive
    // the handler.
    struct Attachment {
        std::mutex mutex;
        QWidget* window = nullptr;
        QThread* thread = nullptr;
        QWidget* current() {
            std::lock_guard lock(mutex);
            return window;
        }
    };

private:
    template <typename Result, typename Work>
    Result onWindowThread(Result gone, Work work);

    std::shared_ptr<Attachment> attachment_;
};

} // namespace lumitra::platform::qt
