/*
 * Cycles a tray icon index while running. start records the icon shown before, tick advances the
 * index modulo the loaded icon count until the duration passes, and stop hands back the earlier
 * icon.
 */
#include "lumitra/fpanel/tray_animation.h"

namespace lumitra::fpanel {

void TrayAnimation::loadIcons(int count) {
    stop();
    iconCount_ = count > 0 ? count : 0;
    index_ = 0;
}

bool TrayAnimation::start(int shownIcon, std::chrono::seconds duration, Clock::time_point now) {
    stop();
    if (iconCount_ == 0)
        return false;
    iconBefore_ = shownIcon;
    start_ = now;
    duration_ = duration;
    running_ = true;
    return true;
}

std::optional<int> TrayAnimation::stop() {
    if (!running_)
        return std::nullopt;
    running_ = false;
    return iconBefore_;
}

std::optional<TrayAnimation::Tick> TrayAnimation::tick(Clock::time_point now) {
    if (!running_)
        return std::nullopt;
    // A zero duration runs until stopped. Once the time has passed, tick keeps reporting stop
    // without clearing running_ itself.
    if (duration_.count() > 0 && now - start_ > duration_)
        return Tick{.stop = true};
    index_ = (index_ + 1) % iconCount_;
    return Tick{.iconIndex = index_};
}

} // namespace lumitra::fpanel
