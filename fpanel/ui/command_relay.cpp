/*
 * Posts each command as a queued call to the receiver's thread, then blocks the sender on a
 * condition variable until the call marks its own done flag, the relay closes, or the limit
 * passes. The mutex, flag and condition variable sit in a shared block that the queued call also
 * holds, so a call that runs late still finds them.
 */
#include "command_relay.h"

#include <QMetaObject>

namespace lumitra::fpanel {

CommandRelay::CommandRelay(QObject* receiver, Handler handler)
    : receiver_(receiver), handler_(std::move(handler)), shared_(std::make_shared<Shared>()) {}

CommandRelay::~CommandRelay() { close(); }

bool CommandRelay::send(int commandId, std::chrono::milliseconds limit) {
    auto done = std::make_shared<bool>(false);
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->closed || !receiver_)
            return false;
        QMetaObject::invokeMethod(
            receiver_.data(),
            [shared = shared_, handler = handler_, done, commandId] {
                {
                    // A command queued before close() but run after it is dropped without calling
                    // the handler.
                    std::lock_guard stillOpen(shared->mutex);
                    if (shared->closed)
                        return;
                }
                handler(commandId);
                std::lock_guard finished(shared->mutex);
                *done = true;
                shared->changed.notify_all();
            },
            Qt::QueuedConnection);
    }
    std::unique_lock lock(shared_->mutex);
    // The final check of done tells a handled command apart from a wake-up by close() or a
    // timeout.
    return shared_->changed.wait_for(lock, limit, [&] { return *done || shared_->closed; }) && *done;
}

void CommandRelay::close() {
    std::lock_guard lock(shared_->mutex);
    shared_->closed = true;
    shared_->changed.notify_all();
}

} // namespace lumitra::fpanel
