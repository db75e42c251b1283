#pragma once
// The channel count of a two-channel ISDN connection and the one change of it
// that may be under way. The status window shows the count; its buttons ask
// for a channel more or less, and the change lands a little later, the way
// bandwidth is negotiated with the exchange.

#include <optional>

namespace dialup {

enum class ChannelRequest { Add, Drop };

class ChannelState {
public:
    static constexpr int kMinChannels = 1;
    static constexpr int kMaxChannels = 2;

    explicit ChannelState(int channels) : channels_(channels) {}

    int channels() const { return channels_; }
    bool changePending() const { return pending_.has_value(); }

    // Starts the change a request asks for and returns the count it will
    // reach; nothing when the request does not apply (a third channel, no
    // channel at all) or another change is still under way.
    std::optional<int> begin(ChannelRequest request);

    // Lands the change under way, if any.
    void complete();

private:
    int channels_;
    std::optional<int> pending_;
};

} // namespace dialup
