#pragma once
// The sending side of published windows: a request to a window of another
// process, over that process's socket, with a deadline. Connections are kept
// for the next request to the same process and made anew when broken.

#include "window_protocol.h"

#include <chrono>

#include "lumitra/platform/time.h"

namespace lumitra::platform::window_client {

// The reply, or a reply whose error says why there is none: NotFound when the
// process serves no windows (or is gone), TimedOut at the deadline, Failed
// when the connection broke (the program died while answering) or the peer
// is not who it should be.
window_protocol::Reply exchange(int pid, const window_protocol::Request& request,
                                Deadline deadline);

} // namespace lumitra::platform::window_client
