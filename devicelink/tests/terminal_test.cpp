// The device link against the terminal simulator: every final result the
// terminal gives, the firmware version, the switch-type defaults, the probe
// and the channel, with the simulator's faults standing in for a terminal
// that misbehaves.

#include <gtest/gtest.h>

#include "lumitra/devicelink/devicelink.h"
#include "lumitra/platform/serial.h"
#include "test_support.h"

namespace lumitra::devicelink {
namespace {

using namespace test;

// Members are built before SetUp runs, so the environment already exists when the simulator starts
// and the registry keys are written. The simulator is declared after the environment, so it is
// destroyed first, while the environment is still there.
class DeviceLinkWithTerminal : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        simulator = startSimulator({}, &error);
        ASSERT_TRUE(simulator) << error;
        installTerminal(TerminalModel::QBX320D, "COM2");
    }

    // The connection is opened through beginTransaction, which finds COM2 from the installed
    // registry keys. SetupCom then gives it the terminal's line settings.
    SyncConnection openConnection() {
        auto connection = beginTransaction();
        EXPECT_TRUE(connection);
        EXPECT_TRUE(SetupCom(*connection));
        return std::move(*connection);
    }

    // This waits until the simulator reports its line as closed, which is how a test sees that the
    // device link let go of the port.
    bool lineReleased() { return simulator->awaitValue("line", "closed"); }

    TestEnvironment environment;
    std::unique_ptr<termsim::Simulator> simulator;
};

std::string hexZeros(std::size_t count) { return std::string(count, '0'); }

struct FinalResultCase {
    const char* name;
    std::vector<std::string> setup;       // control requests
    std::vector<std::string> leadingCommands;  // each answered with OK
    std::string command;
    ReplyCode expected;
};

TEST_F(DeviceLinkWithTerminal, ReadReplyGivesEachFinalResult) {
    // The checksum and commit cases first send both halves, each carrying 120 '0' characters, and
    // each half must be answered OK before the final command is tried.
    const std::string firstHalf = "AT#DNA" + hexZeros(120) + "\r";
    const std::string secondHalf = "AT#DNB" + hexZeros(120) + "\r";
    const std::vector<FinalResultCase> cases{
        {"OK", {}, {}, "AT\r", ReplyCode::Ok},
        {"telephone in use", {"set offhook 1"}, {}, "AT!101\r", ReplyCode::Error1},
        {"too little data", {}, {}, "AT#DNA00\r", ReplyCode::Error2},
        {"checksum error", {}, {firstHalf, secondHalf}, "AT#DN%01\r", ReplyCode::Error3},
        {"committed", {}, {firstHalf, secondHalf}, "AT#DN%00\r", ReplyCode::Ok},
        {"unknown command", {}, {}, "AT#Q\r", ReplyCode::Unrecognised},
    };
    for (const FinalResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Control requests change the simulator's state before the connection opens. For example,
        // "set offhook 1" makes it refuse with ERROR1.
        for (const std::string& request : c.setup)
            ASSERT_TRUE(simulator->control(request)->ok) << request;
        {
            SyncConnection connection = openConnection();
            for (const std::string& command : c.leadingCommands) {
                ASSERT_TRUE(connection.writeAll(command));
                ASSERT_EQ(ReadReply(connection), ReplyCode::Ok);
            }
            ASSERT_TRUE(connection.writeAll(c.command));
            EXPECT_EQ(ReadReply(connection), c.expected);
            // After any result other than OK, ReadReply leaves the connection closed. Only an OK
            // keeps it open for the next command.
            EXPECT_EQ(connection.isOpen(), c.expected == ReplyCode::Ok);
        }
        // The connection's scope has ended, so the line must be free. Resetting offhook keeps one
        // case's state from reaching the next.
        EXPECT_TRUE(lineReleased());
        ASSERT_TRUE(simulator->set("offhook", "0"));
    }
}

TEST_F(DeviceLinkWithTerminal, ReadReplyTakesAnyOtherTwoCharacterLineAsCodeZero) {
    // "\r\nERROR\r\n" cut to four bytes leaves the line "ER"; the rest never
    // comes, so the read ends with its budget.
    ASSERT_TRUE(simulator->fault("truncate 4"));
    SyncConnection connection = openConnection();
    ASSERT_TRUE(connection.writeAll("AT#Q\r"));
    // The 300 ms budget bounds the wait for bytes that never arrive. Since the result is not OK,
    // the connection ends up closed.
    EXPECT_EQ(ReadReply(connection, 300ms), ReplyCode::OtherTwoCharacters);
    EXPECT_FALSE(connection.isOpen());
}

TEST_F(DeviceLinkWithTerminal, ReadReplyStopsAfterTenBytes) {
    // Twenty noise bytes before "\r\nOK\r\n": without the limit the reply
    // would run on to the fourth line end.
    ASSERT_TRUE(simulator->fault("garbage 20"));
    environment.openTraceFile();
    SyncConnection connection = openConnection();
    ASSERT_TRUE(connection.writeAll("AT\r"));
    EXPECT_EQ(ReadReply(connection), ReplyCode::Unrecognised);
    // The trace shows the ten-byte sub-buffer that was classified, which proves the cut happened.
    EXPECT_NE(environment.traceText().find("PosSubbuf10: subbuf"), std::string::npos);
}

TEST_F(DeviceLinkWithTerminal, ReadReplyLeavesWhatFollowsTheReplyUnread) {
    // "overlong 4" appends four bytes after the reply. They must still be waiting in the port
    // afterwards, which proves ReadReply stopped at the reply's end.
    ASSERT_TRUE(simulator->fault("overlong 4"));
    SyncConnection connection = openConnection();
    ASSERT_TRUE(connection.writeAll("AT\r"));
    EXPECT_EQ(ReadReply(connection), ReplyCode::Ok);
    uint8_t rest[4] = {};
    EXPECT_EQ(connection.read(rest, platform::SteadyClock::now() + 10s), 4u);
    EXPECT_EQ(std::string(rest, rest + 4), "JUNK");
}

TEST_F(DeviceLinkWithTerminal, QueryVersionGivesTheFirmwareVersion) {
    const std::vector<std::pair<std::string, std::string>> versions{
        {"2.62", "2.62"}, {"10.20", "10.20"}, {"1.02", "1.02"}};
    // QueryVersion opens and releases the line itself. The starting "1.1" shows the result
    // overwrites the string rather than appending to it.
    for (const auto& [firmware, text] : versions) {
        ASSERT_TRUE(simulator->set("firmware", firmware));
        std::string version = "1.1";
        EXPECT_TRUE(QueryVersion(version)) << firmware;
        EXPECT_EQ(version, text);
        EXPECT_TRUE(lineReleased());
    }
}

TEST_F(DeviceLinkWithTerminal, QueryVersionOfASilentTerminalGivesUpWithTheUnknownText) {
    for (const char* fault : {"silence on", "delay 3000", "truncate 5"}) {
        SCOPED_TRACE(fault);
        // Faults are cleared before each case so that they do not pile up across cases.
        ASSERT_TRUE(simulator->fault("clear"));
        ASSERT_TRUE(simulator->fault(fault));
        std::string version = "2.62";
        // Every one of these faults ends in failure, with the prior version text replaced by the
        // unknown text and the line released.
        EXPECT_FALSE(QueryVersion(version));
        EXPECT_EQ(version, "알 수 없음");
        EXPECT_TRUE(lineReleased());
    }
}

TEST_F(DeviceLinkWithTerminal, SendSwitchDefaultsLoadsTheDefaultsOrFails) {
    std::string factory = *simulator->get("record");
    {
        SyncConnection connection = openConnection();
        PageShowing hanaro({SwitchType::HanaroTdx100});
        EXPECT_TRUE(SendSwitchDefaults(connection, &hanaro));
        EXPECT_TRUE(connection.isOpen());
    }
    // The terminal's record now starts with switch type 4.
    EXPECT_TRUE(simulator->get("record")->starts_with("04")) << *simulator->get("record") << " was " << factory;

    // With the terminal off-hook, the fixed command sent for a null page gets a refusal. The
    // failure closes the connection.
    ASSERT_TRUE(simulator->set("offhook", "1"));
    {
        SyncConnection connection = openConnection();
        EXPECT_FALSE(SendSwitchDefaults(connection, nullptr));
        EXPECT_FALSE(connection.isOpen());
    }
    EXPECT_TRUE(lineReleased());
}

TEST_F(DeviceLinkWithTerminal, ProbePassesOnAnyAnswer) {
    const int mainWindow = 0;
    // A terminal that answers, and one whose only answer is a noise byte.
    for (std::vector<std::string> faults : {std::vector<std::string>{}, {"garbage 1", "truncate 1"}}) {
        ASSERT_TRUE(simulator->fault("clear"));
        for (const std::string& fault : faults)
            ASSERT_TRUE(simulator->fault(fault));
        RecordingUi ui;
        EXPECT_TRUE(ProbeTerminal(&mainWindow, ui));
        EXPECT_EQ(ui.events, "wait;arrow;");
        EXPECT_TRUE(lineReleased());
    }
}

TEST_F(DeviceLinkWithTerminal, ProbeFailsOnASilentTerminal) {
    ASSERT_TRUE(simulator->fault("silence on"));
    const int mainWindow = 0;
    RecordingUi ui;
    EXPECT_FALSE(ProbeTerminal(&mainWindow, ui));
    // A silent terminal shows message 102 with the stop icon and destroys the main window, and the
    // arrow cursor still comes back last.
    EXPECT_EQ(ui.events, "wait;message 102 stop;destroy;arrow;");
    EXPECT_EQ(ui.messageText, "접속포트를 사용 중이거나 \n단말기가 연결되어 있지 않습니다.");
    EXPECT_TRUE(lineReleased());
}

TEST_F(DeviceLinkWithTerminal, ProbeFailsWhileAnotherProgramHoldsThePort) {
    PortHolder otherProgram("COM2");
    ASSERT_TRUE(otherProgram.holds());
    const int mainWindow = 0;
    RecordingUi ui;
    EXPECT_FALSE(ProbeTerminal(&mainWindow, ui));
    // A busy port gives the same message id but with the exclamation icon, so only the icon tells
    // busy apart from silent.
    EXPECT_EQ(ui.events, "wait;message 102 exclamation;destroy;arrow;");
}

TEST_F(DeviceLinkWithTerminal, ChannelCloseReleasesTheWaitingReaderAndTheLine) {
    ASSERT_TRUE(simulator->fault("silence on"));
    const int window = 0;
    // WriteComm and the channel are both addressed through the same window pointer given to
    // Create.
    auto channel = PortChannel::Create(&window);
    ASSERT_TRUE(channel->Open());
    ASSERT_TRUE(simulator->awaitValue("line", "open"));
    EXPECT_TRUE(WriteComm(&window, "AT\r"));
    // The terminal stays silent, so the reader thread is still waiting when Close is called. Close
    // must stop it and free the line, and nothing was received.
    EXPECT_TRUE(channel->readerRunning());
    EXPECT_TRUE(channel->Close());
    EXPECT_FALSE(channel->readerRunning());
    EXPECT_TRUE(lineReleased());
    EXPECT_FALSE(channel->dataReceived());
}

} // namespace
} // namespace lumitra::devicelink
