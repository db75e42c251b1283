/*
 * Turns SIGTERM, SIGINT and SIGHUP into a quit of the Qt event loop through a pipe. The signal
 * handler writes one byte to the pipe's write end. A QSocketNotifier on the read end, owned by the
 * application, then calls QCoreApplication::quit on the main thread, so the application object
 * must exist before the call.
 */
#include "quit_on_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace dialup {

namespace {

int wakeUpWriteEnd = -1;

// Only the write end is used here; it is set before the handlers are installed, so a signal never
// finds it unset.
void onSignal(int) {
    // Only async-signal-safe work here: one byte into the pipe.
    char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(wakeUpWriteEnd, &byte, 1);
}

} // namespace

bool quitApplicationOnSignals() {
    int ends[2];
    // Non-blocking, so a handler's write cannot stall the process when the pipe is full;
    // close-on-exec keeps both ends out of programs it starts.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    wakeUpWriteEnd = ends[1];
    auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(),
                     [] { QCoreApplication::quit(); });

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
    return true;
}

} // namespace dialup
