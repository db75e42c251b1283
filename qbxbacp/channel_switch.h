#pragma once
// `ChannelDrop` and `ChannelAdd`: take the terminal's dial-up connection down
// to one B channel or back up to two by pressing the button of its status
// window, and watch the channel count until it changes.

#include "connected_dialog.h"

#include <chrono>

namespace lumitra::qbxbacp {

enum class ChannelRequest { Drop, Add };

// Time as the switch sees it, so that tests need not sleep.
class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~Clock() = default;
    virtual TimePoint now() = 0;
    virtual void sleep(std::chrono::milliseconds duration) = 0;
};

class SteadyClock : public Clock {
public:
    TimePoint now() override;
    void sleep(std::chrono::milliseconds duration) override;
};

// Before pressing add, the agent lets the line settle.
inline constexpr std::chrono::milliseconds kAddSettleTime{100};
// Between two readings of the count.
inline constexpr std::chrono::milliseconds kCountPollInterval{100};
// From the press until the agent gives up on the count changing.
inline constexpr std::chrono::milliseconds kCountChangeDeadline{10000};

// Carries out the request on the status window (none: fails). Fails at once
// when the count is unusable or already where the request leads (one channel
// for a drop, two for an add); else presses and succeeds as soon as a usable
// count differs from the one before the press, or fails once the deadline
// has passed.
bool switchChannels(ChannelRequest request, ConnectedDialog* dialog, Clock& clock);

} // namespace lumitra::qbxbacp
