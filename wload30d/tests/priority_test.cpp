// The download's raised thread priority comes back on the way out.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "lumitra/wload30d/thread_priority.h"

namespace lumitra::wload30d {
namespace {

int niceness() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))); }

TEST(WloadPriority, RaisedForTheScopeAndRestoredAfter) {
    const int before = niceness();
    {
        RaisedThreadPriority raised;
        if (raised.raised()) {
            EXPECT_EQ(niceness(), before - kPriorityRaise);
        } else {
            EXPECT_EQ(niceness(), before) << "refused: the download goes on at normal priority";
        }
    }
    EXPECT_EQ(niceness(), before);
}

} // namespace
} // namespace lumitra::wload30d
