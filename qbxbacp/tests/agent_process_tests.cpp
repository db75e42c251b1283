// The link agent as a process in a temporary environment, between the driver
// stand-in and stand-in windows that record the commands they are sent.

#include "agent_test_fixture.h"

#include "lumitra/facts/windows.h"

namespace lumitra::testing {
namespace {

// Events 7 to 14 each map to one panel command, recorded in delivery order.
TEST_F(AgentTest, LampEventsReachThePanelAsItsCommands) {
    auto driver = startDriver();
    auto panel = startRecordingWindow(facts::kPanelTitle, "panel.txt");
    auto agent = startAgent();
    for (int event = 7; event <= 14; ++event)
        deliver(event);
    EXPECT_EQ(awaitRecorded("panel.txt", 8),
              (std::vector<std::string>{"1014", "1015", "1016", "1", "1017", "1018", "1023", "1024"}));
}

TEST_F(AgentTest, CallWaitingEventsToggleTheNotifier) {
    auto driver = startDriver();
    auto notifier = startRecordingWindow(facts::kNotifierTitle, "notifier.txt");
    auto agent = startAgent();
    // Both call-waiting events send the same toggle command, "1001".
    deliver(4);
    deliver(5);
    EXPECT_EQ(awaitRecorded("notifier.txt", 2), (std::vector<std::string>{"1001", "1001"}));
}

TEST_F(AgentTest, OtherEventsAreIgnored) {
    auto driver = startDriver();
    auto panel = startRecordingWindow(facts::kPanelTitle, "panel.txt");
    auto notifier = startRecordingWindow(facts::kNotifierTitle, "notifier.txt");
    auto agent = startAgent();
    // None of these codes leads to a panel or notifier command.
    for (uint32_t event : {0u, 6u, 15u, 100u, 101u, 0x10007u})
        deliver(event);
    // Events are handled in order: once RX has arrived, the others are done.
    deliver(7);
    EXPECT_EQ(awaitRecorded("panel.txt", 1), std::vector<std::string>{"1014"});
    EXPECT_TRUE(recorded("notifier.txt").empty());
    // The agent survives them all and keeps running.
    EXPECT_TRUE(agent->running());
}

TEST_F(AgentTest, StopEndsTheNotifierAndTheAgent) {
    auto driver = startDriver();
    auto notifier = startRecordingWindow(facts::kNotifierTitle, "notifier.txt");
    auto agent = startAgent();
    // Event 3 makes the agent send the notifier its end command, "2", then stop with status 0.
    deliver(3);
    EXPECT_EQ(agent->waitForExit(), 0);
    EXPECT_EQ(recorded("notifier.txt"), std::vector<std::string>{"2"});
}

TEST_F(AgentTest, StopWithoutANotifierStillEndsTheAgentWithZero) {
    auto driver = startDriver();
    auto agent = startAgent();
    // The end command to a missing notifier is dropped, and the stop still happens.
    deliver(3);
    EXPECT_EQ(agent->waitForExit(), 0);
}

TEST_F(AgentTest, CommandsForWindowsThatAreNotThereAreDropped) {
    auto driver = startDriver();
    auto agent = startAgent();
    // Events 10 and 4 arrive while neither panel nor notifier exists and are dropped, not kept for
    // later; only event 12, delivered after the panel appears, is recorded.
    deliver(10);
    deliver(4);
    auto panel = startRecordingWindow(facts::kPanelTitle, "panel.txt");
    deliver(12);
    EXPECT_EQ(awaitRecorded("panel.txt", 1), std::vector<std::string>{"1018"});
}

TEST_F(AgentTest, WithoutTheDriverTheAgentEndsWithOne) {
    auto agent = start("qbxbacp");
    EXPECT_EQ(agent->waitForExit(), 1);
}

TEST_F(AgentTest, ARefusedRegistrationEndsTheAgentWithOne) {
    auto driver = startDriver({"--refuse", "agent"});
    auto agent = start("qbxbacp");
    EXPECT_EQ(agent->waitForExit(), 1);
    // The driver logs the registration attempt it refused.
    EXPECT_TRUE(hasLogLine("0x00220007 register-agent SQBXMODM"));
}

TEST_F(AgentTest, WhenTheDriverGoesAwayTheAgentEndsWithOne) {
    auto driver = startDriver();
    auto agent = startAgent();
    ASSERT_EQ(run("vmodemd", {"stop"}).status, 0);
    EXPECT_EQ(agent->waitForExit(), 1);
}

TEST_F(AgentTest, TheConsoleTitleFollowsTheConnectedModel) {
    struct Case {
        std::optional<std::string> connectedTa;
        std::string title;
    } cases[] = {{"330", "qbxbacp"}, {"320", "xqbxbacp"}, {"310", "sqbxbacp"}, {std::nullopt, "sqbxbacp"}};
    auto driver = startDriver();
    for (const Case& c : cases) {
        // Each case sets the value before the agent starts, since the title is read once at start.
        setConnectedTa(c.connectedTa);
        auto agent = startAgent();
        EXPECT_EQ(run("qbxbacp_test_window", {"wait", c.title}).status, 0) << c.title;
        deliver(3);
        EXPECT_EQ(agent->waitForExit(), 0);
        // The console must disappear with the agent before the next case looks for its title.
        EXPECT_EQ(run("qbxbacp_test_window", {"wait", c.title, "--gone"}).status, 0) << c.title;
    }
}

TEST_F(AgentTest, ClosingTheConsoleEndsTheAgent) {
    auto driver = startDriver();
    auto agent = startAgent();
    ASSERT_EQ(run("qbxbacp_test_window", {"wait", "sqbxbacp"}).status, 0);
    // Closing the console runs its close callback, which requests the stop through the stop
    // switch.
    EXPECT_EQ(run("qbxbacp_test_window", {"close", "sqbxbacp"}).status, 0);
    EXPECT_EQ(agent->waitForExit(), 0);
}

} // namespace
} // namespace lumitra::testing
