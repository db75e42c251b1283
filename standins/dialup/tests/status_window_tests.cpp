// The status window of a connection as the link agent drives it: found by
// title, its channel count in control 1022, and the buttons 1019 and 1020.

#include "connection_list.h"

#include "lumitra/platform/environment.h"
#include "lumitra/platform/windows.h"
#include "lumitra/testsupport/child_process.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

namespace platform = lumitra::platform;
using namespace lumitra::testsupport;

constexpr const char* kTerminalDevice = "Lumitra QBX330DX ISDN Modem";
constexpr int kAddChannel = 1019;
constexpr int kDropChannel = 1020;
constexpr int kChannelCount = 1022;
constexpr int kHangUp = 2;

// A connection held by the stand-in, with its window once it is up.
class Connection {
public:
    // The title defaults to the Korean form, the entry followed by 에 연결됨. The process starts as
    // soon as the object is built, always with the terminal device.
    Connection(const std::string& entry, const std::string& channels, std::vector<std::string> options = {},
               std::string title = {})
        : title_(title.empty() ? entry + "에 연결됨" : title), process_("dialup", arguments(entry, channels, options)) {}

    // Waits for the window; false when it does not appear.
    bool up() {
        // Keeps the last result of findWindow; channels and send dereference window_, so they may
        // be used only after up() has returned true.
        return waitUntil([&] { return (window_ = platform::findWindow(title_)).has_value(); });
    }

    std::optional<std::string> channels() const {
        return platform::controlText(*window_, {0, kChannelCount});
    }

    platform::WindowError send(int command) const { return platform::sendCommand(*window_, command); }

    bool channelsBecome(const std::string& count) {
        // Polls rather than reading once, since a change shows only after the delay.
        return waitUntil([&] { return channels() == count; });
    }

    ChildProcess& process() { return process_; }
    std::string diagnostics() const { return process_.standardError(); }

private:
    static std::vector<std::string> arguments(const std::string& entry, const std::string& channels,
                                              std::vector<std::string> options) {
        // For example, entry 회사 with count 2 and options --delay 200 gives connect, 회사, the
        // terminal device, 2, --delay, 200.
        std::vector<std::string> words{"connect", entry, kTerminalDevice, channels};
        words.insert(words.end(), options.begin(), options.end());
        return words;
    }

    std::string title_;
    ChildProcess process_;
    // Empty until up() finds the window.
    std::optional<platform::WindowRef> window_;
};

struct WindowCase {
    std::string name;
    std::vector<std::string> options;
    std::string title;
    std::string channels;
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

class DialupStatusWindowTitleTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(DialupStatusWindowTitleTest, IsFoundByTitleAndShowsTheChannelCount) {
    const WindowCase& c = GetParam();
    // Every case uses the entry Lumitra; the English case passes its title because the default
    // title is Korean.
    Connection connection("Lumitra", c.channels, c.options, c.title);
    ASSERT_TRUE(connection.up()) << connection.diagnostics();
    EXPECT_EQ(connection.channels(), c.channels);
}

INSTANTIATE_TEST_SUITE_P(
    Connections, DialupStatusWindowTitleTest,
    ::testing::Values(WindowCase{"KoreanOneChannel", {}, "Lumitra에 연결됨", "1"},
                      WindowCase{"KoreanTwoChannels", {}, "Lumitra에 연결됨", "2"},
                      WindowCase{"EnglishTwoChannels", {"--english"}, "Connected to Lumitra", "2"}),
    [](const auto& testCase) { return testCase.param.name; });

TEST(DialupStatusWindowTest, DropThenAddChangeTheCountAfterTheDelay) {
    Connection connection("회사", "2", {"--delay", "200"});
    ASSERT_TRUE(connection.up()) << connection.diagnostics();

    // With a 200 ms delay the drop from 2 shows as 1 first; the add is sent only once the drop has
    // landed, since a request during a pending change is ignored.
    ASSERT_EQ(connection.send(kDropChannel), platform::WindowError::None);
    EXPECT_TRUE(connection.channelsBecome("1"));
    ASSERT_EQ(connection.send(kAddChannel), platform::WindowError::None);
    EXPECT_TRUE(connection.channelsBecome("2"));
}

TEST(DialupStatusWindowTest, RequestsBeyondOneToTwoChannelsChangeNothing) {
    // A zero delay lets each change land on the next timer run; the ignored requests go first, so
    // a later valid change showing proves they changed nothing.
    Connection atTwo("two", "2", {"--delay", "0"});
    Connection atOne("one", "1", {"--delay", "0"});
    ASSERT_TRUE(atTwo.up() && atOne.up());
    ASSERT_EQ(atTwo.send(kAddChannel), platform::WindowError::None);
    ASSERT_EQ(atOne.send(kDropChannel), platform::WindowError::None);
    // A change that does apply, sent after the ones that do not, lands after
    // them: once it shows, the others would have shown too.
    ASSERT_EQ(atTwo.send(kDropChannel), platform::WindowError::None);
    ASSERT_EQ(atOne.send(kAddChannel), platform::WindowError::None);
    EXPECT_TRUE(atTwo.channelsBecome("1"));
    EXPECT_TRUE(atOne.channelsBecome("2"));
}

TEST(DialupStatusWindowTest, NeverChangesTheCountWithNever) {
    // --never leaves the delay empty, so the stuck window's drop begins but never lands.
    Connection stuck("stuck", "2", {"--never"});
    Connection moving("moving", "2", {"--delay", "100"});
    ASSERT_TRUE(stuck.up() && moving.up());
    ASSERT_EQ(stuck.send(kDropChannel), platform::WindowError::None);
    ASSERT_EQ(moving.send(kDropChannel), platform::WindowError::None);
    ASSERT_TRUE(moving.channelsBecome("1"));
    // Several times the delay of the moving one later, the stuck one still
    // shows two channels; the agent gives up after ten seconds anyway.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < until) {
        ASSERT_EQ(stuck.channels(), "2");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

TEST(DialupStatusWindowTest, HangingUpEndsTheConnectionAndItsWindow) {
    Connection connection("bye", "1");
    ASSERT_TRUE(connection.up());
    // Command 2 hangs up: the process then exits 0, its window is gone and no connection is
    // listed.
    ASSERT_EQ(connection.send(kHangUp), platform::WindowError::None);
    EXPECT_EQ(connection.process().waitForExit(), 0);
    EXPECT_FALSE(platform::findWindow("bye에 연결됨"));
    auto listing = dialup::listConnections(platform::Environment::current());
    ASSERT_TRUE(listing.connections);
    EXPECT_TRUE(listing.connections->empty());
}

} // namespace
