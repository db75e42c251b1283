// The channel switch against a scripted status window and a clock that only
// moves when the switch sleeps.

#include "channel_switch.h"
#include "console_title.h"

#include <gtest/gtest.h>

#include <deque>

namespace lumitra::qbxbacp {
namespace {

using namespace std::chrono_literals;

// A clock that never moves by itself: time passes only by the durations the switch asks to sleep,
// so elapsed() is exactly the total sleep requested.
class ManualClock : public Clock {
public:
    TimePoint now() override { return now_; }
    void sleep(std::chrono::milliseconds duration) override { now_ += duration; }
    // Measured from the default TimePoint, which is where now_ starts.
    std::chrono::milliseconds elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - TimePoint{});
    }

private:
    TimePoint now_{};
};

// Answers the count readings from a script; the last answer repeats.
class ScriptedDialog : public ConnectedDialog {
public:
    explicit ScriptedDialog(std::deque<std::optional<int>> counts) : counts_(std::move(counts)) {}
    // Each call counts a reading and returns the front entry; the last entry is never popped, so
    // {2, 1} answers 2, 1, 1, 1 and so on.
    std::optional<int> channelCount() override {
        ++readings;
        std::optional<int> count = counts_.front();
        if (counts_.size() > 1)
            counts_.pop_front();
        return count;
    }
    void press(int command) override { presses.push_back(command); }

    std::vector<int> presses;
    int readings = 0;

private:
    std::deque<std::optional<int>> counts_;
};

// The count reads 2 three times and 1 on the fourth reading, so the success needs exactly four
// readings and one press.
TEST(ChannelSwitchTest, DropPressesDropAndSucceedsWhenTheCountChanges) {
    ManualClock clock;
    ScriptedDialog dialog({2, 2, 2, 1});
    EXPECT_TRUE(switchChannels(ChannelRequest::Drop, &dialog, clock));
    EXPECT_EQ(dialog.presses, std::vector<int>{kDropChannelButton});
    EXPECT_EQ(dialog.readings, 4);
}

// The clock shows exactly the settle time, so the changed count was seen without any poll sleep
// after the press.
TEST(ChannelSwitchTest, AddSettlesFirstThenPressesAdd) {
    ManualClock clock;
    ScriptedDialog dialog({1, 2});
    EXPECT_TRUE(switchChannels(ChannelRequest::Add, &dialog, clock));
    EXPECT_EQ(dialog.presses, std::vector<int>{kAddChannelButton});
    EXPECT_EQ(clock.elapsed(), kAddSettleTime);
}

// Drop at one channel, Add at two, or an unreadable count all fail before any press and before any
// sleep, leaving the clock at zero.
TEST(ChannelSwitchTest, RequestsThatDoNotApplyFailWithoutPressing) {
    struct Case {
        ChannelRequest request;
        std::optional<int> count;
    } cases[] = {
        {ChannelRequest::Drop, 1},
        {ChannelRequest::Add, 2},
        {ChannelRequest::Drop, std::nullopt},
        {ChannelRequest::Add, std::nullopt},
    };
    for (const Case& c : cases) {
        ManualClock clock;
        ScriptedDialog dialog({c.count});
        EXPECT_FALSE(switchChannels(c.request, &dialog, clock));
        EXPECT_TRUE(dialog.presses.empty());
        EXPECT_EQ(clock.elapsed(), 0ms);
    }
}

TEST(ChannelSwitchTest, NoStatusWindowFails) {
    ManualClock clock;
    EXPECT_FALSE(switchChannels(ChannelRequest::Drop, nullptr, clock));
}

// The script {1} repeats forever, so the count never changes; the time after settling lands in the
// half-open range from the deadline to one poll interval past it.
TEST(ChannelSwitchTest, ACountThatNeverChangesFailsAtTheDeadline) {
    ManualClock clock;
    ScriptedDialog dialog({1});
    EXPECT_FALSE(switchChannels(ChannelRequest::Add, &dialog, clock));
    EXPECT_EQ(dialog.presses, std::vector<int>{kAddChannelButton});
    std::chrono::milliseconds sincePress = clock.elapsed() - kAddSettleTime;
    EXPECT_GE(sincePress, kCountChangeDeadline);
    EXPECT_LT(sincePress, kCountChangeDeadline + kCountPollInterval);
    // One reading before the press, then one every poll interval until the
    // deadline.
    EXPECT_EQ(dialog.readings, 1 + kCountChangeDeadline / kCountPollInterval);
}

// Unreadable readings between two readable ones are skipped rather than counted as a change; when
// the count turns unreadable and stays so, the switch fails.
TEST(ChannelSwitchTest, AnUnreadableCountIsNotTakenForAChange) {
    ManualClock clock;
    ScriptedDialog dialog({2, std::nullopt, std::nullopt, 2, 1});
    EXPECT_TRUE(switchChannels(ChannelRequest::Drop, &dialog, clock));
    EXPECT_EQ(dialog.readings, 5);

    ManualClock other;
    ScriptedDialog vanishing({2, std::nullopt});
    EXPECT_FALSE(switchChannels(ChannelRequest::Drop, &vanishing, other));
}

TEST(ChannelCountTest, OnlyOneAndTwoAreUsable) {
    EXPECT_EQ(channelCountOf("1"), 1);
    EXPECT_EQ(channelCountOf("2"), 2);
    // Only the exact texts "1" and "2" count; spaces, a leading zero, a newline or any other value
    // are rejected.
    for (const char* text : {"", "0", "3", "12", " 1", "1 ", "01", "2\n", "둘"})
        EXPECT_FALSE(channelCountOf(text)) << text;
}

TEST(ConsoleTitleTest, TheConsoleIsNamedAsThePanelLooksForIt) {
    // "330" and "320" get their own titles; any other code, including an empty or missing one,
    // falls back to "sqbxbacp".
    EXPECT_EQ(consoleTitleFor("330"), "qbxbacp");
    EXPECT_EQ(consoleTitleFor("320"), "xqbxbacp");
    for (const char* other : {"310", "190", "150", "", "33"})
        EXPECT_EQ(consoleTitleFor(other), "sqbxbacp") << other;
    EXPECT_EQ(consoleTitleFor(std::nullopt), "sqbxbacp");
}

} // namespace
} // namespace lumitra::qbxbacp
