// Steering the simulator from the command line and through its socket,
// and its start-up: options, control socket, COM port mapping.

#include "terminal_fixture.h"

#include "lumitra/platform/environment.h"

#include <cstdio>
#include <sys/wait.h>

namespace termsim::test {
namespace {

// exitStatus is -1 when the pipe could not be opened or the program did not exit normally.
struct CommandResult {
    int exitStatus;
    std::string output;
};

CommandResult runTermsim(const std::string& arguments) {
    // stderr is discarded, so output holds only what the program prints on stdout.
    std::string command = defaultProgram().string() + " " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {-1, {}};
    std::string output;
    char buffer[512];
    // fread returns 0 at end of output, which ends the loop.
    while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

using TermsimControlTest = TerminalTest;

// The ctl subcommand exits 0 on success and 1 when a request is refused or unknown. It exits 2
// when the socket cannot be reached.
TEST_F(TermsimControlTest, CtlPrintsValuesAndReportsRefusalsInItsExitStatus) {
    auto terminal = startTerminal({"--model", "QBX330DX"});
    std::string socket = terminal->controlSocket().string();

    CommandResult model = runTermsim("ctl " + socket + " get model");
    EXPECT_EQ(model.exitStatus, 0);
    EXPECT_EQ(model.output, "QBX330DX\n");

    EXPECT_EQ(runTermsim("ctl " + socket + " set offhook 1").exitStatus, 0);
    EXPECT_EQ(terminal->get("offhook"), "1");

    EXPECT_EQ(runTermsim("ctl " + socket + " fault reply AT#DN% ERROR3").exitStatus, 0);
    // The listing shows the fixed fault fields first, then the queued reply.
    EXPECT_EQ(terminal->get("faults"), "silence=off truncate=off overlong=0 garbage=0 delay=0 reply AT#DN%=ERROR3x1");

    EXPECT_EQ(runTermsim("ctl " + socket + " set offhook maybe").exitStatus, 1);
    EXPECT_EQ(runTermsim("ctl " + socket + " fly").exitStatus, 1);
    EXPECT_EQ(runTermsim("ctl " + (directory.path() / "nothing.sock").string() + " ping").exitStatus, 2);
}

// Each malformed request must be refused with a nonempty reason. The fault listing afterwards
// shows that none of the fault requests took effect.
TEST_F(TermsimControlTest, RequestsCheckTheirArguments) {
    auto terminal = startTerminal();
    for (std::string_view request : {"set record 00", "set firmware 2.6", "set model QBX999", "fault truncate x",
                                     "fault refuse-block 0 1", "fault delay -5", "get", "set offhook"}) {
        auto reply = terminal->control(request);
        ASSERT_TRUE(reply) << request;
        EXPECT_FALSE(reply->ok) << request;
        EXPECT_FALSE(reply->text.empty()) << request;
    }
    EXPECT_EQ(terminal->get("faults"), "silence=off truncate=off overlong=0 garbage=0 delay=0");
}

TEST_F(TermsimControlTest, ChangedIdentityIsWhatThePcReadsNext) {
    auto terminal = startTerminal();
    auto line = connect(*terminal);
    ASSERT_TRUE(terminal->set("firmware", "3.10"));
    ASSERT_TRUE(terminal->set("model", "QBX150D"));
    // Firmware "3.10" is reported as "0310". The identification answer is 17 bytes: a seven-letter
    // name between CR LF pairs, then OK.
    EXPECT_EQ(exchange(*line, "AT#V\r", 14), resultLine("0310") + resultLine("OK"));
    EXPECT_EQ(exchange(*line, "AT#I\r", 17), resultLine("QBX150D") + resultLine("OK"));
}

// stop yields the exit status, and a clean exit also removes the socket file.
TEST_F(TermsimControlTest, ControlSocketGivenOnTheCommandLineIsUsedAndRemovedAtExit) {
    std::filesystem::path socket = file("control.sock");
    auto terminal = startTerminal({"--control", socket.string()});
    EXPECT_EQ(terminal->controlSocket(), socket);
    EXPECT_TRUE(terminal->control("ping"));
    EXPECT_EQ(terminal->stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST_F(TermsimControlTest, BadOptionsStopTheStartWithAUsageError) {
    // Each entry is an unknown value, a malformed value, an option missing its value, or a stray
    // word. Each must end with the usage status 2.
    for (std::string arguments : {"--model QBX999", "--firmware 262", "--memory 8M", "--com COM7", "--record",
                                  "stray"})
        EXPECT_EQ(runTermsim(arguments).exitStatus, 2) << arguments;
    CommandResult help = runTermsim("--help");
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.output.find("fault refuse-block"), std::string::npos);
    EXPECT_NE(help.output.find("fault reply COMMAND RESULT"), std::string::npos);
}

// The port name is given in lowercase and becomes a symbolic link in the environment's device
// directory, pointing at the pseudo-terminal.
TEST_F(TermsimControlTest, ComOptionMapsThePortInTheEnvironmentUntilExit) {
    auto terminal = startTerminal({"--com", "com3"});
    lumitra::platform::Environment environment(directory.path() / "env");
    std::filesystem::path link = environment.dosDevices() / "com3";
    std::error_code error;
    EXPECT_EQ(std::filesystem::read_symlink(link, error), terminal->device()) << error.message();

    // Opening through the link must reach the same simulator.
    auto line = PcLine::open(link);
    ASSERT_TRUE(line);
    EXPECT_EQ(exchange(*line, "AT\r", 6), resultLine("OK"));
    // The line is closed before stopping so the exit does not wait on an open port.
    line.reset();

    EXPECT_EQ(terminal->stop(), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

TEST_F(TermsimControlTest, SigintEndsTheSimulatorCleanly) {
    auto terminal = startTerminal();
    // SIGINT must end the run with status 0, the same as a normal stop.
    ASSERT_EQ(::kill(terminal->pid(), SIGINT), 0);
    EXPECT_EQ(terminal->stop(), 0);
}

} // namespace
} // namespace termsim::test
