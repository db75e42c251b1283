// Command transactions over a real pseudo-terminal whose far end the test
// plays: the synchronous connection, the final result, the version query
// and the switch-type defaults.

#include <gtest/gtest.h>

#include "lumitra/devicelink/devicelink.h"
#include "lumitra/platform/serial.h"
#include "test_support.h"

namespace lumitra::devicelink {
namespace {

using namespace test;

// The terminal peer is declared after the environment, so its thread and descriptors go away
// first, while the environment's COM mapping still exists.
class DeviceLinkTransaction : public testing::Test {
protected:
    void SetUp() override {
        installTerminal(TerminalModel::QBX320D, "COM2");
        mapPort("COM2", terminal.device());
    }

    SyncConnection openConnection() {
        // Opening COM2 by name skips the registry lookup that beginTransaction makes.
        auto connection = SyncConnection::open("COM2");
        EXPECT_TRUE(connection);
        EXPECT_TRUE(SetupCom(*connection));
        return std::move(*connection);
    }

    TestEnvironment environment;
    PtyPeer terminal;
};

TEST_F(DeviceLinkTransaction, SetupComSetsTheTerminalsLine) {
    environment.openTraceFile();
    SyncConnection connection = openConnection();
    auto line = connection.port()->lineSettings();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->baudRate, 128000u);
    EXPECT_EQ(line->byteSize, 8);
    EXPECT_EQ(line->parity, platform::Parity::None);
    EXPECT_EQ(line->stopBits, platform::StopBits::One);
    // The optional second argument overrides the 128000 default rate, and each success adds one
    // "setupcom success" line.
    ASSERT_TRUE(SetupCom(connection, 115200));
    EXPECT_EQ(connection.port()->lineSettings()->baudRate, 115200u);
    EXPECT_EQ(environment.traceText(), "setupcom success\nsetupcom success\n");
}

TEST_F(DeviceLinkTransaction, SetupComOnAClosedConnectionFails) {
    environment.openTraceFile();
    SyncConnection connection = openConnection();
    connection.close();
    // A closed connection has no line state to read, so SetupCom fails and traces the error number
    // it got.
    EXPECT_FALSE(SetupCom(connection));
    EXPECT_EQ(environment.traceText(), "setupcom success\ncannot getcommstate \nGetLastError0\n");
}

TEST_F(DeviceLinkTransaction, TheConnectionHoldsThePortUntilItIsGone) {
    {
        SyncConnection connection = openConnection();
        platform::SerialError error = platform::SerialError::None;
        // While the first connection lives, a second open of the same port reports PortBusy. Once
        // it leaves the block, the port opens again.
        EXPECT_FALSE(SyncConnection::open("COM2", &error));
        EXPECT_EQ(error, platform::SerialError::PortBusy);
    }
    EXPECT_TRUE(SyncConnection::open("COM2"));
}

TEST_F(DeviceLinkTransaction, ReadReplyTakesAReplyArrivingByteByByte) {
    SyncConnection connection = openConnection();
    // The bytes arrive 2 ms apart, so ReadReply must keep reading across many small reads. The
    // sender is joined before the fixture it captures goes away.
    std::thread sender([this] {
        for (char byte : std::string("\r\nERROR3\r\n")) {
            terminal.send(std::string(1, byte));
            std::this_thread::sleep_for(2ms);
        }
    });
    EXPECT_EQ(ReadReply(connection), ReplyCode::Error3);
    sender.join();
}

TEST_F(DeviceLinkTransaction, ReadReplyCutsAnOverlongReplyAfterTenBytes) {
    SyncConnection connection = openConnection();
    auto reader = connection.port();
    // The first six bytes complete the reply with four line ends, leaving eight bytes in the port.
    terminal.send("\r\nOK\r\nOK\r\nOK\r\n");
    environment.openTraceFile();
    // Four line ends came first: the reply is complete after six bytes.
    EXPECT_EQ(ReadReply(connection), ReplyCode::Ok);
    uint8_t rest[8];
    EXPECT_EQ(reader->read(rest, platform::SteadyClock::now() + 5s), 8u);
    EXPECT_EQ(std::string(rest, rest + 8), "OK\r\nOK\r\n");

    // Ten bytes are "\r\nOKAY-THE": two line ends and eight kept characters. The trace shows that
    // text and a ReadComm failure.
    terminal.send("\r\nOKAY-THEN\r\n");
    EXPECT_EQ(ReadReply(connection), ReplyCode::Unrecognised);
    std::string traces = environment.traceText();
    EXPECT_NE(traces.find("PosSubbuf8: subbufOKAY-THE\n"), std::string::npos) << traces;
    EXPECT_NE(traces.find("ConfigSet:result=OKAY-THE\nReadComm fail\n"), std::string::npos) << traces;
}

TEST_F(DeviceLinkTransaction, ReadReplyOnASilentTerminalEndsWithinItsBudget) {
    SyncConnection connection = openConnection();
    // On silence the 200 ms budget ends the read, and since nothing was OK the connection is
    // closed.
    EXPECT_EQ(ReadReply(connection, 200ms), ReplyCode::Unrecognised);
    EXPECT_FALSE(connection.isOpen());
}

TEST_F(DeviceLinkTransaction, ReadReplyOnAHungUpLineEndsWithinItsBudget) {
    SyncConnection connection = openConnection();
    terminal.hangUp();
    EXPECT_EQ(ReadReply(connection, 200ms), ReplyCode::Unrecognised);
    EXPECT_FALSE(connection.isOpen());
}

TEST_F(DeviceLinkTransaction, BeginTransactionTracesAndOpensThePort) {
    environment.openTraceFile();
    {
        auto connection = beginTransaction();
        ASSERT_TRUE(connection);
        // The index counts from zero, so COM2 gives 1. While the connection lives, a plain open of
        // COM2 fails.
        EXPECT_EQ(connection->portIndex(), 1);
        EXPECT_FALSE(platform::SerialPort::open("COM2"));
    }
    EXPECT_TRUE(platform::SerialPort::open("COM2"));
    EXPECT_NE(environment.traceText().find("\nCheckCom OK\n"), std::string::npos);

    // PORTNAME names a port that is not there, though the test open passes.
    setInstanceValue(TerminalModel::QBX320D, 0, "PORTNAME", "COM3");
    // Recreating the trace here and below lets each check see only that attempt's lines.
    environment.openTraceFile();
    EXPECT_FALSE(beginTransaction());
    EXPECT_TRUE(environment.traceText().ends_with("CheckCom OK\nret999\n")) << environment.traceText();

    // "000" matches no model, so beginTransaction fails before any port is tried.
    setConnectedTa("000");
    environment.openTraceFile();
    EXPECT_FALSE(beginTransaction());
    EXPECT_EQ(environment.traceText(), "ret111:GetComId\nCheckCom fail\n");
}

std::string versionTerminal(std::string_view command) {
    // Only the version command gets the version line followed by OK. Anything else is answered
    // ERROR.
    if (command == "AT#V\r")
        return "\r\n0262\r\n\r\nOK\r\n";
    return "\r\nERROR\r\n";
}

TEST_F(DeviceLinkTransaction, QueryVersionReadsTheFirmwareVersion) {
    terminal.answerWith(versionTerminal);
    environment.openTraceFile();
    std::string version = "1.1";
    EXPECT_TRUE(QueryVersion(version));
    EXPECT_EQ(version, "2.62");
    EXPECT_EQ(terminal.commands(), std::vector<std::string>{"AT#V\r"});
    std::string traces = environment.traceText();
    // The response was eight bytes. Each of the four characters is checked as a digit by its
    // character code before "02.62" becomes "2.62".
    EXPECT_NE(traces.find("Version Response:8 bytes\nisdigit:48\nisdigit:50\nisdigit:54\nisdigit:50\n"
                          "version info=02.62\nver:2.62\n"),
              std::string::npos)
        << traces;
    EXPECT_TRUE(traces.ends_with("ConfigSet:result=OK\n")) << traces;
    EXPECT_TRUE(platform::SerialPort::open("COM2"));
}

TEST_F(DeviceLinkTransaction, QueryVersionWithoutOkKeepsTheTextButFails) {
    terminal.answerWith([](std::string_view) { return std::string("\r\n1020\r\n\r\nERROR3\r\n"); });
    std::string version;
    // The version text is filled in even though the final result is ERROR3, yet the query still
    // reports failure. The port is free afterwards either way.
    EXPECT_FALSE(QueryVersion(version));
    EXPECT_EQ(version, "10.20");
    EXPECT_TRUE(platform::SerialPort::open("COM2"));
}

TEST_F(DeviceLinkTransaction, QueryVersionWithoutTheTerminalGivesTheUnknownText) {
    // Without a Connected TA there is no port to ask. Below, the installed terminal's port is held
    // by another handle, which also gives the unknown text.
    setConnectedTa("");
    std::string version = "1.1";
    EXPECT_FALSE(QueryVersion(version));
    EXPECT_EQ(version, "알 수 없음");

    installTerminal(TerminalModel::QBX320D, "COM2");
    auto holder = platform::SerialPort::open("COM2");
    version = "1.1";
    EXPECT_FALSE(QueryVersion(version));
    EXPECT_EQ(version, "알 수 없음");
}

// A set-up or a write that fails has asked the terminal nothing: the answer is
// the unknown version at once, with no wait for a final result (which would
// last the reply's 100 s on a silent line).
TEST_F(DeviceLinkTransaction, ReadVersionGivesUpAtOnceWhenNothingCouldBeAsked) {
    struct Case {
        const char* name;
        std::function<void(SyncConnection&)> breakIt;
        const char* trace;
    };
    // The hang-up comes last: the line is gone after it.
    const std::vector<Case> cases{
        {"the output is stopped: the write cannot leave",
         [this](SyncConnection& connection) {
             auto line = connection.port()->lineSettings();
             ASSERT_TRUE(line);
             // With output flow control on, the terminal's XOFF stops the connection from sending.
             line->outX = true;
             ASSERT_TRUE(connection.port()->setLineSettings(*line));
             // XOFF, then a marker: once the marker is read, the XOFF was seen.
             terminal.send("\x13" "m");
             uint8_t marker = 0;
             // The marker arrives after the XOFF, so reading it means the XOFF has been processed
             // before ReadVersion writes.
             ASSERT_EQ(connection.read({&marker, 1}, platform::deadlineAfter(testsupport::kPatience)), 1u);
         },
         "setupcom success\nWriteComm err\nver:알 수 없음\n"},
        {"the line hung up: the set-up fails",
         [this](SyncConnection&) { terminal.hangUp(); },
         "cannot getcommstate \nGetLastError5\nver:알 수 없음\n"},
    };
    for (const Case& failure : cases) {
        SCOPED_TRACE(failure.name);
        SyncConnection connection = openConnection();
        // The hang-up case closes the peer's ends, so SetupCom can no longer read the line state.
        failure.breakIt(connection);
        // The trace is recreated after the damage, so the expected text covers only ReadVersion.
        environment.openTraceFile();
        std::string version = "1.1";
        EXPECT_FALSE(ReadVersion(connection, version, platform::currentClock().now()));
        EXPECT_EQ(version, "알 수 없음");
        EXPECT_EQ(environment.traceText(), failure.trace);
    }
}

TEST_F(DeviceLinkTransaction, SendSwitchDefaultsSendsThePagesCommandAndNeedsOk) {
    terminal.answerWith([](std::string_view command) {
        // Only the Att command and the null-page command get OK; every other command is refused
        // with ERROR1.
        return std::string(command == "AT!104\r" || command == "AT#DNJH\r" ? "\r\nOK\r\n" : "\r\nERROR1\r\n");
    });
    environment.openTraceFile();
    {
        SyncConnection connection = openConnection();
        PageShowing att({SwitchType::Att});
        EXPECT_TRUE(SendSwitchDefaults(connection, &att));
        EXPECT_TRUE(connection.isOpen());
        EXPECT_TRUE(SendSwitchDefaults(connection, nullptr));
        PageShowing hanaro({SwitchType::HanaroTdx100});
        // The Hanaro command is refused, so the call fails and the connection closes.
        EXPECT_FALSE(SendSwitchDefaults(connection, &hanaro));
        EXPECT_FALSE(connection.isOpen());
    }
    EXPECT_EQ(terminal.commands(), (std::vector<std::string>{"AT!104\r", "AT#DNJH\r", "AT!111\r"}));
    // The trace shows the delay step of the defaults sequence, with its value after "=".
    EXPECT_NE(environment.traceText().find("ConfigSet delay2:1="), std::string::npos);
}

TEST_F(DeviceLinkTransaction, SendSwitchDefaultsWithNothingSelectedFailsWithoutSending) {
    terminal.answerWith([](std::string_view) { return std::string("\r\nOK\r\n"); });
    SyncConnection connection = openConnection();
    PageShowing none({});
    // An empty page sends nothing, and the connection remains usable: the next call's command is
    // the only one the terminal ever received.
    EXPECT_FALSE(SendSwitchDefaults(connection, &none));
    PageShowing tdx10a({SwitchType::Tdx10A});
    EXPECT_TRUE(SendSwitchDefaults(connection, &tdx10a));
    EXPECT_EQ(terminal.commands(), std::vector<std::string>{"AT!102\r"});
}

} // namespace
} // namespace lumitra::devicelink
