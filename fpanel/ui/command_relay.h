#pragma once
// Hands commands from another thread (the driver event thread) to the panel
// window's thread and waits until each has been handled, as a cross-thread
// send does. Every wait has a limit, and closing the relay releases the
// waiting senders at once, so the window thread can end the sending thread
// without the two waiting for each other.

#include <QObject>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace lumitra::fpanel {

class CommandRelay {
public:
    using Handler = std::function<void(int commandId)>;
    static constexpr std::chrono::milliseconds kSendLimit{5000};

    // Commands run `handler` on the thread of `receiver`.
    CommandRelay(QObject* receiver, Handler handler);
    ~CommandRelay();
    CommandRelay(const CommandRelay&) = delete;
    CommandRelay& operator=(const CommandRelay&) = delete;

    // True once the handler has run; false when the relay is closed, the
    // receiver is gone or the limit passed first.
    bool send(int commandId, std::chrono::milliseconds limit = kSendLimit);

    // Releases every waiting send; later sends return false at once.
    void close();

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool closed = false;
    };
    QPointer<QObject> receiver_;
    Handler handler_;
    std::shared_ptr<Shared> shared_;
};

} // namespace lumitra::fpanel
