// Following the PC's opens and closes of the port: every open is noticed,
// however quickly it follows a close, and a closed port costs no CPU.

#include "terminal_fixture.h"

#include "lumitra/platform/environment.h"
#include "lumitra/platform/serial.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace termsim::test {
namespace {

using lumitra::platform::SerialError;
using lumitra::platform::SerialPort;
using lumitra::platform::SteadyClock;

constexpr int kQuickReopens = 500;

// The pause between the test open's close and the real open, swept over the
// rounds so that some real opens fall while the simulator is still busy with
// the close. It shapes the interleaving; nothing waits for an event here.
void pauseBeforeRound(int round) {
    // Spun rather than slept: a sleep this short would last the timer slack.
    auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(round % 40 * 5);
    while (std::chrono::steady_clock::now() < end) {
    }
}

// The CPU time a process has used, in clock ticks (user and system).
std::optional<long> cpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t end = stat.rfind(')');  // the command name may hold spaces
    if (end == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    // After the name: state is field 3, utime field 14, stime field 15.
    for (int index = 3; index < 14 && fields >> field; ++index) {
    }
    long user = 0, system = 0;
    if (!(fields >> user >> system))
        return std::nullopt;
    return user + system;
}

size_t countLines(const std::filesystem::path& transcript, std::string_view wanted) {
    std::ifstream in(transcript);
    size_t count = 0;
    for (std::string line; std::getline(in, line);)
        count += line == wanted;
    return count;
}

class TermsimPortFollowingTest : public TerminalTest {
protected:
    // The port as the programs reach it: COM2 of the environment.
    std::filesystem::path comPort() const {
        return lumitra::platform::Environment(directory.path() / "env").dosDevices() / "com2";
    }

    // The record read with the port opened as the programs open it.
    static std::string readRecordOver(SerialPort& port) {
        if (port.write("AT#LD\r") != 6u)
            return "<write failed>";
        std::string answer(262, '\0');
        auto got = port.read(std::span(reinterpret_cast<uint8_t*>(answer.data()), answer.size()),
                             SteadyClock::now() + std::chrono::seconds(5));
        answer.resize(got.value_or(0));
        return answer;
    }
};

// A program that checks the port first opens and closes it, then opens it
// again at once for the real exchange. The second open must be noticed
// however the opens and closes fall together.
TEST_F(TermsimPortFollowingTest, AnOpenRightAfterAQuickTestOpenIsAlwaysAnswered) {
    auto terminal = startTerminal({"--com", "COM2"});
    ASSERT_TRUE(terminal);
    for (int round = 0; round < kQuickReopens; ++round) {
        SerialError error = SerialError::None;
        ASSERT_TRUE(SerialPort::openDevice(comPort(), &error)) << "test open, round " << round << ": "
                                                               << lumitra::platform::toString(error);
        pauseBeforeRound(round);
        auto port = SerialPort::openDevice(comPort(), &error);
        ASSERT_TRUE(port) << "round " << round << ": " << lumitra::platform::toString(error);
        std::string answer = readRecordOver(*port);
        ASSERT_EQ(answer.size(), 262u) << "round " << round << " got " << visible(answer);
        ASSERT_EQ(answer.substr(256), resultLine("OK")) << "round " << round;
    }
    EXPECT_EQ(terminal->get("received"), std::to_string(6 * kQuickReopens));
}

// The same with plain opens, which do not empty the port's queues.
TEST_F(TermsimPortFollowingTest, APlainOpenRightAfterAQuickTestOpenIsAlwaysAnswered) {
    auto terminal = startTerminal();
    for (int round = 0; round < kQuickReopens; ++round) {
        ASSERT_TRUE(PcLine::open(terminal->device())) << "round " << round;
        pauseBeforeRound(round);
        auto line = connect(*terminal);
        ASSERT_TRUE(line);
        ASSERT_EQ(exchange(*line, "AT\r", 6), resultLine("OK")) << "round " << round;
    }
}

TEST_F(TermsimPortFollowingTest, EachSessionIsOpenedAndClosedOnceInTheTranscript) {
    auto terminal = startTerminal({"--transcript", file("line.txt").string()});
    ASSERT_TRUE(terminal);
    EXPECT_EQ(terminal->get("line"), "closed");
    constexpr int kSessions = 3;
    for (int session = 0; session < kSessions; ++session) {
        auto line = connect(*terminal);
        ASSERT_TRUE(line);
        EXPECT_EQ(exchange(*line, "AT\r", 6), resultLine("OK"));
        EXPECT_EQ(terminal->get("line"), "open");
        line.reset();
        ASSERT_TRUE(terminal->awaitValue("line", "closed"));
    }
    // The simulator's own handling of a close must not read as a PC's open.
    ASSERT_TRUE(terminal->control("ping"));
    EXPECT_EQ(countLines(file("line.txt"), "## port opened on the PC"), size_t{kSessions});
    EXPECT_EQ(countLines(file("line.txt"), "## port closed on the PC"), size_t{kSessions});
}

TEST_F(TermsimPortFollowingTest, BytesSentJustBeforeAQuickCloseAreStillRead) {
    auto terminal = startTerminal();
    ASSERT_TRUE(terminal);
    {
        auto line = connect(*terminal);
        ASSERT_TRUE(line->write("ATB5\r"));
    }
    EXPECT_TRUE(terminal->awaitValue("protocol", "5"));
    EXPECT_TRUE(terminal->awaitValue("line", "closed"));
}

// A closed port's master keeps reporting a hang-up; waiting on it would
// spin. The window below is a measurement, not a wait for an event: a
// spinning simulator uses nearly all of it, an idle one next to nothing.
TEST_F(TermsimPortFollowingTest, AClosedPortCostsNoCpu) {
    auto terminal = startTerminal();
    ASSERT_TRUE(terminal);
    {
        auto line = connect(*terminal);
        EXPECT_EQ(exchange(*line, "AT\r", 6), resultLine("OK"));
    }
    ASSERT_TRUE(terminal->awaitValue("line", "closed"));
    auto before = cpuTicks(terminal->pid());
    ASSERT_TRUE(before);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto after = cpuTicks(terminal->pid());
    ASSERT_TRUE(after);
    long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    EXPECT_LT(*after - *before, ticksPerSecond / 10) << "CPU ticks used in half a second while the port was closed";
}

} // namespace
} // namespace termsim::test
