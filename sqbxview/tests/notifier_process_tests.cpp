// The notifier as the link agent meets it: a process whose window is found by
// its title and driven with its commands (toggle 1001, end 2).

#include "lumitra/facts/windows.h"
#include "lumitra/platform/windows.h"
#include "lumitra/testsupport/child_process.h"

#include <gtest/gtest.h>

#include <map>

namespace {

namespace platform = lumitra::platform;
using lumitra::testsupport::ChildProcess;
using lumitra::testsupport::waitUntil;

// Taken from the shared facts, which are the same values the notifier's resource ids are built
// from.
constexpr std::string_view kTitle = lumitra::facts::kNotifierTitle;
constexpr int kToggle = lumitra::facts::notifier_command::kToggle;
constexpr int kEnd = lumitra::facts::notifier_command::kEnd;

class NotifierProcessTest : public ::testing::Test {
protected:
    // notifier_ is already spawned when SetUp runs. SetUp waits up to 20 s for the window to be
    // found by its title and then to be visible, and keeps that first state for comparison. If the
    // window is not found, the child's stderr is printed.
    void SetUp() override {
        ASSERT_TRUE(notifier_.started());
        ASSERT_TRUE(waitUntil([&] { return (window_ = platform::findWindow(kTitle)).has_value(); }))
            << notifier_.standardError();
        ASSERT_TRUE(waitUntil([&] { return state().visible; })) << "the notifier starts shown";
        started_ = state();
    }

    // Which window has the keyboard is left out: the off-screen platform the
    // tests run on activates every window it shows, even one that asks not
    // to be.
    platform::WindowState state() {
        platform::WindowError error = platform::WindowError::None;
        // A failed read is reported with its error, and an all-default state is returned so that
        // the test can still compare fields.
        auto state = platform::windowState(*window_, &error);
        EXPECT_TRUE(state) << platform::toString(error);
        platform::WindowState placed = state.value_or(platform::WindowState{});
        placed.active = false;
        return placed;
    }

    // A failed ASSERT here only returns from send, so the calling test is marked failed but keeps
    // running.
    void send(int command) { ASSERT_EQ(platform::sendCommand(*window_, command), platform::WindowError::None); }

    // Each test gets its own notifier process, which the ChildProcess destructor kills and reaps
    // at the end of the test.
    ChildProcess notifier_{"sqbxview", {}};
    std::optional<platform::WindowRef> window_;
    platform::WindowState started_;
};

// The published place is the client area; the 150 x 45 pixels at
// (screen width - 170, 20) are the whole window's, frame and caption
// included, so the client area sits inside them by the frame's side widths.
TEST_F(NotifierProcessTest, StartsShownTopMostAtTheUpperRightCorner) {
    EXPECT_TRUE(started_.topmost);
    EXPECT_FALSE(started_.minimized);
    EXPECT_GT(started_.screenWidth, 170);
    // side is how far the client area's left edge sits inside the frame's. For example, on an
    // 800-pixel screen the frame starts at 630, so a client x of 634 gives side 4 and a required
    // client width of 142.
    const int side = started_.x - (started_.screenWidth - 170);
    EXPECT_GE(side, 0);
    EXPECT_EQ(started_.width, 150 - 2 * side) << "the frame's sides are as wide as each other";
    EXPECT_GE(started_.y, 20);
    EXPECT_GT(started_.height, 0);
    // The client area must end at or above the frame's bottom, y 65.
    EXPECT_LE(started_.y + started_.height, 20 + 45);
}

TEST_F(NotifierProcessTest, ToggleHidesKeepingItsPlaceThenShowsItWhereItWas) {
    send(kToggle);
    platform::WindowState hidden = state();
    EXPECT_FALSE(hidden.visible);
    EXPECT_EQ(hidden.x, started_.x);
    EXPECT_EQ(hidden.y, started_.y);
    EXPECT_TRUE(hidden.topmost);
    // The hidden window's frame is 230 pixels wide. The sides stay the same, so the client width
    // grows by the same 80 pixels.
    EXPECT_EQ(hidden.width - started_.width, 230 - 150) << "230 pixels wide with its frame";
    EXPECT_TRUE(platform::findWindow(kTitle)) << "a hidden window is still found by title";

    send(kToggle);
    // Comparing the string forms compares every field at once, so showing again must restore the
    // position, size and flags exactly.
    EXPECT_EQ(platform::toString(state()), platform::toString(started_));

    send(kToggle);
    EXPECT_FALSE(state().visible) << "the toggle keeps alternating";
}

TEST_F(NotifierProcessTest, ListsTheNoticeAndItsHiddenButtons) {
    auto controls = platform::listControls(*window_);
    ASSERT_TRUE(controls);
    std::map<int, platform::ControlInfo> byId;
    for (const auto& control : *controls)
        byId[control.id] = control;
    ASSERT_TRUE(byId.count(1000) && byId.count(kToggle) && byId.count(kEnd));
    EXPECT_EQ(byId.size(), 3u) << "the notice and the two buttons, nothing more";
    EXPECT_EQ(byId[1000].kind, "static");
    EXPECT_EQ(byId[1000].text, " 전화가 걸려왔습니다.");
    EXPECT_TRUE(byId[1000].visible);
    EXPECT_EQ(byId[kToggle].kind, "button");
    EXPECT_EQ(byId[kToggle].text, "OK");
    EXPECT_FALSE(byId[kToggle].visible);
    EXPECT_EQ(byId[kEnd].kind, "button");
    EXPECT_EQ(byId[kEnd].text, "Cancel");
    EXPECT_FALSE(byId[kEnd].visible);
}

TEST_F(NotifierProcessTest, EndWhileShownEndsTheProgram) {
    send(kEnd);
    // End must make the process exit with status 0 within the default 20 s, and after that no
    // window with the title may be found.
    EXPECT_EQ(notifier_.waitForExit(), 0);
    EXPECT_FALSE(platform::findWindow(kTitle));
}

TEST_F(NotifierProcessTest, EndWhileHiddenEndsTheProgram) {
    send(kToggle);
    ASSERT_FALSE(state().visible);
    send(kEnd);
    EXPECT_EQ(notifier_.waitForExit(), 0);
    EXPECT_FALSE(platform::findWindow(kTitle));
}

TEST_F(NotifierProcessTest, ClosingTheWindowEndsTheProgramLikeCancel) {
    EXPECT_EQ(platform::closeWindow(*window_), platform::WindowError::None);
    EXPECT_EQ(notifier_.waitForExit(), 0);
}

TEST_F(NotifierProcessTest, TheNoticeIsNoCommand) {
    // 1000 names the notice, not a button, so sending it fails with NoControl and leaves the
    // window's state as it was. The zero deadline checks once that the process is still running.
    EXPECT_EQ(platform::sendCommand(*window_, 1000), platform::WindowError::NoControl);
    EXPECT_EQ(platform::toString(state()), platform::toString(started_));
    EXPECT_FALSE(notifier_.waitForExit(std::chrono::milliseconds(0)));
}

} // namespace
