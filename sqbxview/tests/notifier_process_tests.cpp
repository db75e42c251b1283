// The notifier as the link agent meets it: a process whose window
// "LumitraCallWaiting" is found by title and driven with commands 1001 and 2.

#include "child_process.h"
#include "temporary_root.h"

#include "lumitra/platform/windows.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

namespace platform = lumitra::platform;

constexpr const char* kTitle = "LumitraCallWaiting";
constexpr int kToggle = 1001;
constexpr int kEnd = 2;
constexpr int kWindowState = 0xFFFE;

using WindowState = std::map<std::string, std::string>;

// "visible=1 topmost=1 x=630 ..." as keys and values.
WindowState parseState(const std::string& text) {
    WindowState state;
    std::istringstream words(text);
    for (std::string word; words >> word;)
        if (auto equals = word.find('='); equals != std::string::npos)
            state[word.substr(0, equals)] = word.substr(equals + 1);
    return state;
}

class NotifierProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(notifier_.started());
        ASSERT_TRUE(waitUntil([&] { return (window_ = platform::findWindow(kTitle)).has_value(); }))
            << notifier_.standardError();
        ASSERT_TRUE(waitUntil([&] { return state()["visible"] == "1"; })) << "the notifier starts shown";
        started_ = state();
    }

    WindowState state() {
        auto text = platform::controlText(*window_, {0, kWindowState});
        return text ? parseState(*text) : WindowState{};
    }

    void send(int command) { ASSERT_EQ(platform::sendCommand(*window_, command), platform::WindowError::None); }

    static std::string expectedX(const WindowState& state) {
        std::string screen = state.at("screen");
        return std::to_string(std::stoi(screen.substr(0, screen.find('x'))) - 170);
    }

    ChildProcess notifier_{"sqbxview", {}};
    std::optional<platform::WindowRef> window_;
    WindowState started_;
};

TEST_F(NotifierProcessTest, StartsShownTopMostAtTheUpperRightCorner) {
    EXPECT_EQ(started_["topmost"], "1");
    EXPECT_EQ(started_["x"], expectedX(started_));
    EXPECT_EQ(started_["y"], "20");
    EXPECT_EQ(started_["width"], "150");
    EXPECT_EQ(started_["height"], "45");
}

TEST_F(NotifierProcessTest, ToggleHidesKeepingItsPlaceThenShowsItWhereItWas) {
    send(kToggle);
    WindowState hidden = state();
    EXPECT_EQ(hidden["visible"], "0");
    EXPECT_EQ(hidden["x"], started_["x"]);
    EXPECT_EQ(hidden["y"], started_["y"]);
    EXPECT_EQ(hidden["topmost"], "1");
    EXPECT_EQ(hidden["width"], "230");
    EXPECT_TRUE(platform::findWindow(kTitle)) << "a hidden window is still found by title";

    send(kToggle);
    EXPECT_EQ(state(), started_);

    send(kToggle);
    EXPECT_EQ(state()["visible"], "0") << "the toggle keeps alternating";
}

TEST_F(NotifierProcessTest, ListsTheNoticeAndItsHiddenButtons) {
    auto controls = platform::listControls(*window_);
    ASSERT_TRUE(controls);
    std::map<int, platform::ControlInfo> byId;
    for (const auto& control : *controls)
        byId[control.id] = control;
    ASSERT_TRUE(byId.count(1000) && byId.count(kToggle) && byId.count(kEnd));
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
    EXPECT_EQ(notifier_.waitForExit(), 0);
    EXPECT_FALSE(platform::findWindow(kTitle));
}

TEST_F(NotifierProcessTest, EndWhileHiddenEndsTheProgram) {
    send(kToggle);
    ASSERT_EQ(state()["visible"], "0");
    send(kEnd);
    EXPECT_EQ(notifier_.waitForExit(), 0);
    EXPECT_FALSE(platform::findWindow(kTitle));
}

TEST_F(NotifierProcessTest, ClosingTheWindowEndsTheProgramLikeCancel) {
    EXPECT_EQ(platform::closeWindow(*window_), platform::WindowError::None);
    EXPECT_EQ(notifier_.waitForExit(), 0);
}

TEST_F(NotifierProcessTest, TheNoticeIsNoCommand) {
    EXPECT_EQ(platform::sendCommand(*window_, 1000), platform::WindowError::NoControl);
    EXPECT_EQ(state(), started_);
    EXPECT_FALSE(notifier_.waitForExit(std::chrono::milliseconds(0)));
}

} // namespace
