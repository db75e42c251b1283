// vmodemd as a process in a temporary environment, with device clients in the
// test process standing in for the agent and the panel.

#include "process_test_support.h"

#include "lumitra/platform/device.h"
#include "lumitra/platform/environment.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace lumitra::testing {
namespace {

using platform::Device;

// Written as literals instead of taken from modem_codes.h, so a changed constant there fails these
// tests.
constexpr uint32_t kRegisterAgent = 0x00220007;
constexpr uint32_t kRegisterPanel = 0x00220193;

// Low byte first, the layout of a routine number and of an agent's event: word(10) is 0A 00 00 00.
std::vector<uint8_t> word(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

// A client of a modem device that registers one routine and keeps what it is
// handed, waiting alertably on its own thread.
class Client {
public:
    // A failed open leaves device_ null, which opened() reports, and no routine is added.
    Client(const platform::Environment& environment, const std::string& device) {
        device_ = Device::open("\\\\.\\" + device, environment);
        if (!device_)
            return;
        // The callback runs on the waiting thread while arguments() reads from the test thread, so
        // both take mutex_; onEvent_ runs under the lock.
        routine_ = device_->addRoutine([this](std::span<const uint8_t> argument) {
            std::lock_guard lock(mutex_);
            arguments_.emplace_back(argument.begin(), argument.end());
            if (onEvent_)
                onEvent_(arguments_.back());
        });
    }
    // Only a started waiter is stopped and joined; a Client that never listened just releases its
    // device.
    ~Client() {
        if (waiter_.joinable()) {
            device_->stopWaiting();
            waiter_.join();
        }
    }
    bool opened() const { return device_ != nullptr; }
    Device& device() { return *device_; }

    // Sends the routine number as the 4-byte input a registration needs.
    platform::ControlResult registerAs(uint32_t control) { return device_->ioControl(control, word(routine_)); }
    // Starts waiting alertably; `onEvent` runs in the waiting thread.
    void listen(std::function<void(const std::vector<uint8_t>&)> onEvent = {}) {
        // Set before the thread starts, so the first event already sees it.
        onEvent_ = std::move(onEvent);
        // Call listen at most once per Client: assigning to a still joinable std::thread calls
        // std::terminate.
        waiter_ = std::thread([this] { device_->waitAlertable(); });
    }
    std::vector<std::vector<uint8_t>> arguments() {
        std::lock_guard lock(mutex_);
        // A copy taken under the lock, so callers can poll while events arrive.
        return arguments_;
    }
    std::vector<uint32_t> codes() {
        std::vector<uint32_t> result;
        for (const auto& argument : arguments())
            result.push_back(argument.empty() ? 0 : argument[0]);
        return result;
    }

private:
    std::unique_ptr<Device> device_;
    uint32_t routine_ = 0;
    std::thread waiter_;
    std::mutex mutex_;
    std::vector<std::vector<uint8_t>> arguments_;
    std::function<void(const std::vector<uint8_t>&)> onEvent_;
};

class VmodemdTest : public ProcessTest {
protected:
    platform::Environment environment() const { return platform::Environment(root.path()); }

    std::unique_ptr<ChildProcess> startServer(const std::vector<std::string>& options = {}) {
        std::vector<std::string> arguments{"serve"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        auto server = start("vmodemd", arguments);
        platform::Environment here = environment();
        // The control device is served last, so once it opens every modem device is served; on
        // timeout the server's stderr is printed.
        EXPECT_TRUE(eventually([&] { return Device::open("\\\\.\\VMODEMD", here) != nullptr; }))
            << server->standardError();
        return server;
    }
    std::unique_ptr<Client> client(const std::string& device) {
        auto made = std::make_unique<Client>(environment(), device);
        EXPECT_TRUE(made->opened()) << device;
        return made;
    }
    // Read straight from the run directory, where the server keeps both files.
    std::vector<std::string> log() { return fileLines(root.path() / "run" / "vmodemd.log"); }
    std::vector<std::string> status() { return fileLines(root.path() / "run" / "vmodemd.state"); }
};

TEST_F(VmodemdTest, HelpAndBadArguments) {
    RunResult help = run("vmodemd", {"--help"});
    EXPECT_EQ(help.status, 0);
    // Each command must appear in the help indented by two spaces.
    for (const char* command : {"serve", "event", "play", "log", "status", "stop"})
        EXPECT_NE(help.out.find(std::string("  ") + command), std::string::npos) << command;
    // Each is a usage error and must exit 2, apart from the status 1 of runtime failures.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"dance"},
        {"event"},
        {"event", "nonsense"},
        {"event", "7", "--to", "everyone"},
        {"event", "7", "--device", "A/B"},
        {"play", "no-such-scenario"},
        {"play", "call", "--pace", "soon"},
        {"serve", "--refuse", "nobody"},
        {"log", "extra"},
    };
    for (const auto& arguments : bad)
        EXPECT_EQ(run("vmodemd", arguments).status, 2) << (arguments.empty() ? "" : arguments[0]);
}

TEST_F(VmodemdTest, CommandsNeedARunningServer) {
    // None of these can work without a server, so each must exit 1 and say "not running".
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"event", "7"}, {"play", "hang-up"}, {"status"}, {"stop"}}) {
        RunResult result = run("vmodemd", arguments);
        EXPECT_EQ(result.status, 1) << arguments[0];
        EXPECT_NE(result.err.find("not running"), std::string::npos) << result.err;
    }
}

TEST_F(VmodemdTest, ServesTheFiveModemDevicesOnceAnEnvironment) {
    auto server = startServer();
    for (const char* device : {"SQBXMODM", "XQBXMODM", "QBXMODEM", "IQBXMODM", "DQBXMODM"})
        EXPECT_NE(Device::open(std::string("\\\\.\\") + device, environment()), nullptr) << device;
    // A name outside the five must fail to open.
    EXPECT_EQ(Device::open("\\\\.\\QBXMODM", environment()), nullptr);

    // A second serve in the same environment exits 1 while the first keeps running.
    RunResult second = run("vmodemd", {"serve"});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("already running"), std::string::npos);
    EXPECT_TRUE(server->running());
}

TEST_F(VmodemdTest, TheAgentIsHandedTheCodeAndThePanelABlock) {
    auto server = startServer();
    auto agent = client("SQBXMODM");
    auto panel = client("XQBXMODM");
    ASSERT_TRUE(agent->registerAs(kRegisterAgent).succeeded());
    ASSERT_TRUE(panel->registerAs(kRegisterPanel).succeeded());
    agent->listen();
    panel->listen();

    RunResult delivered = run("vmodemd", {"event", "dcd"});
    // Counts of 1 use the singular noun.
    EXPECT_EQ(delivered.out, "dcd (10): 1 agent, 1 panel\n");
    // 0x65 is 101, kEventStopPanel, given by code instead of name.
    ASSERT_EQ(run("vmodemd", {"event", "0x65"}).status, 0);
    ASSERT_TRUE(eventually([&] { return agent->arguments().size() == 2 && panel->arguments().size() == 2; }));

    // Agents get the 4-byte word, panels 8-byte blocks whose first byte is the code.
    EXPECT_EQ(agent->arguments()[0], word(10));
    EXPECT_EQ(agent->arguments()[1], word(101));
    for (const auto& block : panel->arguments())
        EXPECT_EQ(block.size(), 8u);
    EXPECT_EQ(panel->codes(), (std::vector<uint32_t>{10, 101}));
}

TEST_F(VmodemdTest, EventsGoOnlyToTheChosenRecipients) {
    auto server = startServer();
    auto agent = client("SQBXMODM");
    auto panel = client("XQBXMODM");
    ASSERT_TRUE(agent->registerAs(kRegisterAgent).succeeded());
    ASSERT_TRUE(panel->registerAs(kRegisterPanel).succeeded());
    agent->listen();
    panel->listen();

    // --to limits the recipients, and the other side counts 0.
    EXPECT_EQ(run("vmodemd", {"event", "7", "--to", "panel"}).out, "rx (7): 0 agents, 1 panel\n");
    EXPECT_EQ(run("vmodemd", {"event", "1", "--to", "agent"}).out, "drop (1): 1 agent, 0 panels\n");
    EXPECT_EQ(run("vmodemd", {"event", "8", "--device", "\\\\.\\qbxmodem"}).out, "tx (8): 0 agents, 0 panels\n");
    EXPECT_EQ(run("vmodemd", {"event", "9", "--device", "xqbxmodm"}).out, "err (9): 0 agents, 1 panel\n");
    // Waits for every delivered event before checking that each client saw only its own.
    ASSERT_TRUE(eventually([&] { return panel->codes().size() == 2 && agent->codes().size() == 1; }));
    EXPECT_EQ(panel->codes(), (std::vector<uint32_t>{7, 9}));
    EXPECT_EQ(agent->codes(), std::vector<uint32_t>{1});
}

TEST_F(VmodemdTest, EveryControlIsLoggedOneALine) {
    auto server = startServer();
    auto agent = client("SQBXMODM");
    auto panel = client("DQBXMODM");
    // Four agent replies and two panel controls, each expected to return 1.
    const std::pair<Client*, uint32_t> controls[] = {
        {agent.get(), 0x0022000B}, {agent.get(), 0x0022000F}, {agent.get(), 0x00220013},
        {agent.get(), 0x00220017}, {panel.get(), 0x002201A3}, {panel.get(), 0x002201A7},
    };
    EXPECT_EQ(agent->registerAs(kRegisterAgent).value, 1u);
    for (auto [who, code] : controls)
        EXPECT_EQ(who->device().ioControl(code).value, 1u) << code;
    // An unknown code returns 0 but is still logged, as "unknown".
    EXPECT_EQ(panel->device().ioControl(0x00221234).value, 0u);

    std::vector<std::string> expected{
        "0x00220007 register-agent SQBXMODM", "0x0022000B drop-done SQBXMODM",
        "0x0022000F drop-failed SQBXMODM",    "0x00220013 add-done SQBXMODM",
        "0x00220017 add-failed SQBXMODM",     "0x002201A3 panel-shown DQBXMODM",
        "0x002201A7 panel-hidden DQBXMODM",   "0x00221234 unknown DQBXMODM",
    };
    // The file holds exactly these lines in order, and vmodemd log prints them unchanged.
    EXPECT_EQ(log(), expected);
    RunResult printed = run("vmodemd", {"log"});
    EXPECT_EQ(printed.status, 0);
    std::string text;
    for (const std::string& line : expected)
        text += line + "\n";
    EXPECT_EQ(printed.out, text);
}

TEST_F(VmodemdTest, ARegistrationWithoutItsRoutineIsRefused) {
    auto server = startServer();
    auto agent = client("SQBXMODM");
    // Two bytes and no bytes both fall short of the 4 a routine needs, so neither registers and no
    // agent is counted.
    EXPECT_EQ(agent->device().ioControl(kRegisterAgent, std::vector<uint8_t>{1, 0}).value, 0u);
    EXPECT_EQ(agent->device().ioControl(kRegisterAgent).value, 0u);
    EXPECT_EQ(run("vmodemd", {"event", "7"}).out, "rx (7): 0 agents, 0 panels\n");
}

TEST_F(VmodemdTest, RegistrationsCanBeRefusedOnRequest) {
    auto server = startServer({"--refuse", "panel"});
    auto agent = client("SQBXMODM");
    // Both clients share one device; the server tells them apart by connection.
    auto panel = client("SQBXMODM");
    EXPECT_TRUE(agent->registerAs(kRegisterAgent).succeeded());
    EXPECT_FALSE(panel->registerAs(kRegisterPanel).succeeded());
    // With panels refused only the agent registers, yet both attempts are logged.
    EXPECT_EQ(log().size(), 2u);
}

TEST_F(VmodemdTest, StatusFollowsTheClients) {
    auto server = startServer();
    auto agent = client("SQBXMODM");
    auto panel = client("IQBXMODM");
    ASSERT_TRUE(agent->registerAs(kRegisterAgent).succeeded());
    ASSERT_TRUE(panel->registerAs(kRegisterPanel).succeeded());
    ASSERT_TRUE(panel->device().ioControl(0x002201A3).succeeded());
    RunResult shown = run("vmodemd", {"status"});
    EXPECT_EQ(shown.status, 0);
    // The serving line lists the devices in table order, and the client lines follow.
    EXPECT_EQ(shown.out,
              "serving SQBXMODM XQBXMODM QBXMODEM IQBXMODM DQBXMODM\nagent SQBXMODM\npanel IQBXMODM shown\n");

    // Closing the agent's device disconnects it; the state file loses its line once the server
    // sees that, hence the polling.
    agent.reset();
    EXPECT_TRUE(eventually([&] { return run("vmodemd", {"status"}).out.find("agent") == std::string::npos; }));
}

TEST_F(VmodemdTest, AScenarioPlaysItsEventsInOrderAndWaitsForTheAgentsReplies) {
    auto server = startServer();
    auto agent = client("SQBXMODM");
    auto panel = client("XQBXMODM");
    ASSERT_TRUE(agent->registerAs(kRegisterAgent).succeeded());
    ASSERT_TRUE(panel->registerAs(kRegisterPanel).succeeded());
    // The agent's part: reply to the channel requests from its routine.
    agent->listen([&](const std::vector<uint8_t>& argument) {
        if (argument == word(1))
            agent->device().ioControl(0x0022000B);
        if (argument == word(2))
            agent->device().ioControl(0x00220017);
    });
    panel->listen();

    // --pace 0 plays without delay, and --count 1 gives one RX/TX pair per activity step.
    RunResult played = run("vmodemd", {"play", "call", "--pace", "0", "--count", "1"});
    EXPECT_EQ(played.status, 0) << played.err;
    // The call scenario with one pair; both clients must receive every event in this order.
    std::vector<uint32_t> story{10, 11, 7, 8, 1, 14, 4, 5, 2, 13, 7, 8, 12};
    ASSERT_TRUE(eventually([&] { return agent->codes().size() >= story.size(); }));
    EXPECT_EQ(agent->codes(), story);
    ASSERT_TRUE(eventually([&] { return panel->codes().size() >= story.size(); }));
    EXPECT_EQ(panel->codes(), story);
    // The agent's reply is printed in the log-line format under the event it answered.
    EXPECT_NE(played.out.find("drop (1): 1 agent, 1 panel\n  agent replied 0x0022000B drop-done SQBXMODM\n"),
              std::string::npos)
        << played.out;
    EXPECT_NE(played.out.find("add (2): 1 agent, 1 panel\n  agent replied 0x00220017 add-failed SQBXMODM\n"),
              std::string::npos)
        << played.out;
}

TEST_F(VmodemdTest, AScenarioWithoutAnAgentDoesNotWaitForReplies) {
    auto server = startServer();
    // With no clients every count is 0 and no reply is awaited, so the output is just the two
    // events.
    RunResult played = run("vmodemd", {"play", "channel-drop", "--pace", "0"});
    EXPECT_EQ(played.status, 0);
    EXPECT_EQ(played.out, "drop (1): 0 agents, 0 panels\nsus (14): 0 agents, 0 panels\n");
}

TEST_F(VmodemdTest, AnAgentThatNeverRepliesIsReportedAfterTheReplyTimeout) {
    auto server = startServer();
    auto agent = client("SQBXMODM");
    ASSERT_TRUE(agent->registerAs(kRegisterAgent).succeeded());
    // The agent registers but never listens or replies, so after 200 ms play reports the missing
    // reply and still exits 0.
    RunResult played = run("vmodemd", {"play", "channel-add", "--pace", "0", "--reply-timeout", "200"});
    EXPECT_EQ(played.status, 0);
    EXPECT_NE(played.out.find("no reply from the agent within 200 ms"), std::string::npos) << played.out;
}

TEST_F(VmodemdTest, StopEndsTheServerAndKeepsTheLog) {
    auto server = startServer();
    auto agent = client("SQBXMODM");
    ASSERT_TRUE(agent->registerAs(kRegisterAgent).succeeded());
    agent->listen();
    // Stopping through the control device must end the server with 0 and remove the state file.
    EXPECT_EQ(run("vmodemd", {"stop"}).status, 0);
    EXPECT_EQ(server->waitForExit(), 0);
    EXPECT_FALSE(std::filesystem::exists(root.path() / "run" / "vmodemd.state"));
    // Only the registration reached a modem device, so it is the log's one line.
    EXPECT_EQ(log(), std::vector<std::string>{"0x00220007 register-agent SQBXMODM"});
    // The client's device reports closed once the server is gone.
    EXPECT_TRUE(eventually([&] { return agent->device().closed(); }));
}

TEST_F(VmodemdTest, ATerminationSignalEndsTheServerCleanly) {
    auto server = startServer();
    // SIGTERM must end the server the same way: exit 0 and no state file left.
    server->sendSignal(SIGTERM);
    EXPECT_EQ(server->waitForExit(), 0);
    EXPECT_FALSE(std::filesystem::exists(root.path() / "run" / "vmodemd.state"));
}

} // namespace
} // namespace lumitra::testing
