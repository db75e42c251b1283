#pragma once
// The serving side of published windows: the handlers of this process's
// windows, by serial, and the socket on which other processes reach them.
//
// One thread accepts connections on the process's abstract socket (only from
// the same user) and each connection is served by a thread of its own, so a
// handler that waits (for a modal message box, say) holds up only its own
// sender. When the process exits, replies whose handler has run are still
// sent, so that a command that ends the program is answered as it would be.

#include "lumitra/platform/windows.h"

#include <cstdint>
#include <memory>

namespace lumitra::platform::window_server {

// Registers a window's handler and starts serving on first use. Returns the
// window's serial.
uint32_t add(std::shared_ptr<WindowHandler> handler);
void remove(uint32_t serial);
// The handler of a window of this process, or nothing.
std::shared_ptr<WindowHandler> handlerFor(uint32_t serial);

} // namespace lumitra::platform::window_server
