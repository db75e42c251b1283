#include "channel_switch.h"

#include <thread>

namespace lumitra::qbxbacp {

Clock::TimePoint SteadyClock::now() {
    return std::chrono::steady_clock::now();
}

void SteadyClock::sleep(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

namespace {

bool alreadyThere(ChannelRequest request, int channels) {
    return request == ChannelRequest::Drop ? channels == 1 : channels == 2;
}

int buttonFor(ChannelRequest request) {
    return request == ChannelRequest::Drop ? kDropChannelButton : kAddChannelButton;
}

} // namespace

bool switchChannels(ChannelRequest request, ConnectedDialog* dialog, Clock& clock) {
    if (!dialog)
        return false;
    std::optional<int> before = dialog->channelCount();
    if (!before || alreadyThere(request, *before))
        return false;
    if (request == ChannelRequest::Add)
        clock.sleep(kAddSettleTime);

    Clock::TimePoint pressed = clock.now();
    dialog->press(buttonFor(request));
    for (;;) {
        // A count that cannot be read (the window busy or going) is not taken
        // for a change; only a usable, different count is.
        std::optional<int> now = dialog->channelCount();
        if (now && *now != *before)
            return true;
        clock.sleep(kCountPollInterval);
        if (clock.now() - pressed >= kCountChangeDeadline)
            return false;
    }
}

} // namespace lumitra::qbxbacp
