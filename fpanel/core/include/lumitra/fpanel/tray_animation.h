#pragma once
// The tray icon's animation while a connection is up: the icons of a list
// shown in turn, one a step, until the animation is stopped or its duration
// has passed; stopping puts back the icon shown before it started.
//
// Plain state: the tray window owns the timer and the icons and asks this
// what to show on each tick.

#include <chrono>
#include <optional>

namespace lumitra::fpanel {

inline constexpr std::chrono::milliseconds kTrayAnimationStep{500};
inline constexpr std::chrono::seconds kTrayAnimationDuration{1000};
// Icons 136 and 137.
inline constexpr int kTrayAnimationFirstIcon = 136;
inline constexpr int kTrayAnimationSecondIcon = 137;

class TrayAnimation {
public:
    using Clock = std::chrono::steady_clock;

    // Loads the list of icons; a new list replaces the previous one. An
    // empty list cannot animate.
    void loadIcons(int count);
    int iconCount() const { return iconCount_; }

    // Starts (stopping a running animation first), remembering the icon
    // shown now. False without icons.
    bool start(int shownIcon, std::chrono::seconds duration, Clock::time_point now);
    // The icon to put back, or nothing when no animation ran.
    std::optional<int> stop();

    // What a tick does: show the icon at this index of the list, or stop.
    struct Tick {
        bool stop = false;
        int iconIndex = 0;
    };
    // Nothing when no animation runs.
    std::optional<Tick> tick(Clock::time_point now);

    bool running() const { return running_; }
    int currentIndex() const { return index_; }

private:
    int iconCount_ = 0;
    int index_ = 0;
    bool running_ = false;
    int iconBefore_ = 0;
    Clock::time_point start_{};
    std::chrono::seconds duration_{0};
};

} // namespace lumitra::fpanel
