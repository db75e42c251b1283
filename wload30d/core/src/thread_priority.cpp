/*
 * Raises the calling thread's scheduling priority for the life of a RaisedThreadPriority object,
 * and the destructor puts it back. The constructor records the thread id and the old niceness,
 * then lowers the niceness by kPriorityRaise. It sets raised_ only on success, so the destructor
 * restores only what was changed. Each failure is logged and leaves the priority as it was.
 */
#include "lumitra/wload30d/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "lumitra/platform/process.h"

namespace lumitra::wload30d {

// On Linux a thread's niceness is its own (setpriority on its thread id).
RaisedThreadPriority::RaisedThreadPriority() : thread_(static_cast<int>(::syscall(SYS_gettid))) {
    // getpriority can legitimately return -1, so errno is cleared first, and only -1 together with
    // a set errno counts as a failure.
    errno = 0;
    int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread_));
    if (current == -1 && errno != 0) {
        platform::debugOutput("wload30d: thread priority unknown (" + std::string(std::strerror(errno)) +
                              "); downloading at normal priority\n");
        return;
    }
    previous_ = current;
    // A lower niceness is a higher priority, so a current 0 becomes 0 minus kPriorityRaise.
    // Lowering niceness can fail without privilege.
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(thread_), current - kPriorityRaise) != 0) {
        platform::debugOutput("wload30d: thread priority not raised (" + std::string(std::strerror(errno)) +
                              "); downloading at normal priority\n");
        return;
    }
    raised_ = true;
}

RaisedThreadPriority::~RaisedThreadPriority() {
    if (raised_ && ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread_), previous_) != 0)
        platform::debugOutput("wload30d: thread priority not restored (" + std::string(std::strerror(errno)) + ")\n");
}

} // namespace lumitra::wload30d
