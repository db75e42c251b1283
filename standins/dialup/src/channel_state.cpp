/*
 * begin reserves the new count only when no change is pending and the count stays within 1 to 2;
 * for example, Add at 2 channels would reach 3 and is refused. complete applies the pending count
 * and clears it.
 */
#include "channel_state.h"

namespace dialup {

std::optional<int> ChannelState::begin(ChannelRequest request) {
    if (pending_)
        return std::nullopt;
    int target = request == ChannelRequest::Add ? channels_ + 1 : channels_ - 1;
    if (target < kMinChannels || target > kMaxChannels)
        return std::nullopt;
    pending_ = target;
    return target;
}

void ChannelState::complete() {
    if (pending_)
        channels_ = *pending_;
    pending_.reset();
}

} // namespace dialup
