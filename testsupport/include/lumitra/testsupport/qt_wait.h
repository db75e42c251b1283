#pragma once
// The tests' wait, for tests with widgets: the Qt event loop of the waiting
// thread keeps running, so the windows waited on get their events. Header
// only, so testsupport itself needs no Qt.

#include "lumitra/testsupport/child_process.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>

namespace lumitra::testsupport {

template <typename Condition>
bool processEventsUntil(Condition done, std::chrono::milliseconds deadline = kPatience) {
    return waitUntil(
        [&] {
            if (done())
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            return done();
        },
        deadline);
}

} // namespace lumitra::testsupport
