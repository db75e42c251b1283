// The agent takes a dial-up connection of the dial-up stand-in down to one
// channel and back up to two, and replies to the driver stand-in.

#include "agent_test_fixture.h"

#include "lumitra/facts/windows.h"

namespace lumitra::testing {
namespace {

// The device name the agent looks for; the connections below use it, a prefix of it, or it with a
// suffix.
constexpr const char* kTerminalDevice = "Lumitra QBX330DX ISDN Modem";
constexpr const char* kDropDone = "0x0022000B drop-done SQBXMODM";
constexpr const char* kDropFailed = "0x0022000F drop-failed SQBXMODM";
constexpr const char* kAddDone = "0x00220013 add-done SQBXMODM";
constexpr const char* kAddFailed = "0x00220017 add-failed SQBXMODM";

class AgentChannelTest : public AgentTest {
protected:
    // A connection with its status window, once the window is there.
    std::unique_ptr<ChildProcess> connect(const std::string& entry, const std::string& device, int channels,
                                          const std::vector<std::string>& options = {}) {
        std::vector<std::string> arguments{"connect", entry, device, std::to_string(channels)};
        arguments.insert(arguments.end(), options.begin(), options.end());
        auto connection = start("dialup", arguments);
        bool english = std::find(options.begin(), options.end(), "--english") != options.end();
        std::string title = english ? "Connected to " + entry : entry + "에 연결됨";
        EXPECT_EQ(run("qbxbacp_test_window", {"wait", title}).status, 0) << connection->standardError();
        return connection;
    }

    std::string channelCount(const std::string& title) {
        std::string text = run("qbxbacp_test_window", {"text", title, "1022"}).out;
        // The helper prints the text with trailing newlines, removed so the count compares as "1"
        // or "2".
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    // The agent's replies in the driver's log, in order.
    std::vector<std::string> replies() const {
        std::vector<std::string> found;
        // Only reply lines count; the registration and other driver log lines are left out.
        for (const std::string& line : logLines())
            if (line.find("-done ") != std::string::npos || line.find("-failed ") != std::string::npos)
                found.push_back(line);
        return found;
    }
    std::vector<std::string> awaitReplies(size_t count) {
        // If the deadline passes first, the shorter list is returned and the expectation fails
        // with it shown.
        waitUntil([&] { return replies().size() >= count; });
        return replies();
    }
};

TEST_F(AgentChannelTest, DropTakesATwoChannelConnectionDownToOne) {
    auto driver = startDriver();
    auto connection = connect("Lumitra", kTerminalDevice, 2);
    auto agent = startAgent();
    deliver(1);
    EXPECT_EQ(awaitReplies(1), std::vector<std::string>{kDropDone});
    EXPECT_EQ(channelCount("Lumitra에 연결됨"), "1");
}

TEST_F(AgentChannelTest, AddBringsTheSecondChannelBack) {
    auto driver = startDriver();
    auto connection = connect("Lumitra", kTerminalDevice, 1);
    auto agent = startAgent();
    deliver(2);
    EXPECT_EQ(awaitReplies(1), std::vector<std::string>{kAddDone});
    EXPECT_EQ(channelCount("Lumitra에 연결됨"), "2");
}

TEST_F(AgentChannelTest, RequestsThatDoNotApplyAreRefused) {
    auto driver = startDriver();
    auto connection = connect("Lumitra", kTerminalDevice, 1);
    auto agent = startAgent();
    deliver(1);  // already one channel
    EXPECT_EQ(awaitReplies(1), std::vector<std::string>{kDropFailed});
    deliver(2);
    // The add between the refused requests succeeds, which is why the second add finds two
    // channels.
    EXPECT_EQ(awaitReplies(2), (std::vector<std::string>{kDropFailed, kAddDone}));
    deliver(2);  // already two channels
    EXPECT_EQ(awaitReplies(3), (std::vector<std::string>{kDropFailed, kAddDone, kAddFailed}));
    EXPECT_EQ(channelCount("Lumitra에 연결됨"), "2");
}

TEST_F(AgentChannelTest, ACountThatNeverChangesFailsAfterTheDeadline) {
    auto driver = startDriver();
    auto connection = connect("Lumitra", kTerminalDevice, 1, {"--never"});
    auto panel = startRecordingWindow(facts::kPanelTitle, "panel.txt");
    auto agent = startAgent();
    deliver(2);
    deliver(13);  // queued behind the add, handled once it gave up
    EXPECT_EQ(awaitReplies(1), std::vector<std::string>{kAddFailed});
    EXPECT_EQ(awaitRecorded("panel.txt", 1), std::vector<std::string>{"1023"});
    EXPECT_EQ(channelCount("Lumitra에 연결됨"), "1");
}

TEST_F(AgentChannelTest, WithoutAConnectionBothRequestsFail) {
    auto driver = startDriver();
    auto agent = startAgent();
    deliver(1);
    deliver(2);
    // Both requests are answered, drop first, since events are handled in delivery order.
    EXPECT_EQ(awaitReplies(2), (std::vector<std::string>{kDropFailed, kAddFailed}));
}

TEST_F(AgentChannelTest, TheEnglishStatusWindowIsFoundToo) {
    auto driver = startDriver();
    // Only the English title exists for this connection, so the agent finds it by the second
    // lookup.
    auto connection = connect("Office", kTerminalDevice, 2, {"--english"});
    auto agent = startAgent();
    deliver(1);
    EXPECT_EQ(awaitReplies(1), std::vector<std::string>{kDropDone});
    EXPECT_EQ(channelCount("Connected to Office"), "1");
}

TEST_F(AgentChannelTest, OnlyTheTerminalsConnectionIsTouched) {
    auto driver = startDriver();
    // "Generic ISDN Adapter" does not start with the device name and "Lumitra QBX330DX ISDN" is
    // only a prefix of it, so only the third connection matches.
    auto other = connect("Other", "Generic ISDN Adapter", 2);
    auto shorter = connect("Short", "Lumitra QBX330DX ISDN", 2);
    auto terminal = connect("Lumitra", "Lumitra QBX330DX ISDN Modem #2", 2);
    auto agent = startAgent();
    deliver(1);
    EXPECT_EQ(awaitReplies(1), std::vector<std::string>{kDropDone});
    EXPECT_EQ(channelCount("Lumitra에 연결됨"), "1");
    EXPECT_EQ(channelCount("Other에 연결됨"), "2");
    EXPECT_EQ(channelCount("Short에 연결됨"), "2");
}

TEST_F(AgentChannelTest, AListErrorIsShownAndHoldsTheAgentUntilAnswered) {
    struct Case {
        const char* error;
        const char* text;
    } cases[] = {{"611", "The list of dial-up connections cannot be read."}, {"999", "Undefined RAS Dial Error."}};
    auto driver = startDriver();
    auto panel = startRecordingWindow(facts::kPanelTitle, "panel.txt");
    auto agent = startAgent();
    size_t answered = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(run("dialup", {"fail", c.error}).status, 0);
        deliver(1);
        // RX is delivered behind the drop so the test can see it held back while the box is open.
        deliver(7);
        ASSERT_EQ(run("qbxbacp_test_window", {"wait", "RASTEST"}).status, 0) << c.error;
        EXPECT_EQ(run("qbxbacp_test_window", {"text", "RASTEST", "65535"}).out, std::string(c.text) + "\n");
        // The box holds the agent's only thread: the RX behind it waits.
        EXPECT_EQ(recorded("panel.txt").size(), answered);
        EXPECT_EQ(replies().size(), answered);
        // Sending command 1, the box's OK button, answers it and lets the drop finish as failed.
        ASSERT_EQ(run("qbxbacp_test_window", {"send", "RASTEST", "1"}).status, 0);
        ++answered;
        EXPECT_EQ(awaitReplies(answered).back(), kDropFailed);
        EXPECT_EQ(awaitRecorded("panel.txt", answered).back(), "1014");
        // Each box must be gone before the next case waits for a box of the same caption.
        EXPECT_EQ(run("qbxbacp_test_window", {"wait", "RASTEST", "--gone"}).status, 0);
    }
}

} // namespace
} // namespace lumitra::testing
