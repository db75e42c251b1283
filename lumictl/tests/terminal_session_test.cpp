// lumictl on a terminal of its own: a pseudo-terminal as its controlling
// terminal and standard error, as a person at a shell has. The upgrade asks
// its password and confirmation there and draws its progress bar there.

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>

#include "lumitra/lumictl/exit_status.h"
#include "lumitra/platform/serial.h"
#include "lumitra/testsupport/temporary_root.h"
#include "lumitra/wload30d/string_table.h"
#include "lumictl_test_support.h"
#include "upgrade_test_support.h"

namespace lumitra::lumictl {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// lumictl started on a new pseudo-terminal; its standard output goes to a
// file, so what the terminal shows is only what lumictl writes to it.
class TerminalSession {
public:
    // The argv pointers point into program and arguments, which live until execv has run in the
    // child, so argv need not own copies; execv takes char* const[], hence the const_cast.
    TerminalSession(const std::vector<std::string>& arguments, const std::filesystem::path& output) {
        const std::string program = std::string(std::getenv("LUMITRA_BIN_DIR")) + "/lumictl";
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // forkpty returns the child's pid to the parent and 0 to the child, whose standard input,
        // output, error and controlling terminal become the new terminal; master_ is the parent's
        // side.
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        // In the child only standard output moves to the file, so prompts and the progress bar
        // still reach the terminal; if execv returns, _exit(127) ends the child without running
        // the destructors and exit handlers copied from the test process.
        if (pid_ == 0) {
            int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, STDOUT_FILENO);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
    }
    ~TerminalSession() {
        // A child whose status was collected is not killed; otherwise it is killed and reaped so
        // no process outlives the test.
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            ::close(master_);
    }

    bool started() const { return pid_ > 0 && master_ >= 0; }

    // Reads what the terminal shows until `text` is among it; false at the
    // deadline.
    bool awaitShown(std::string_view text, std::chrono::milliseconds limit = 30s) {
        const auto end = Clock::now() + limit;
        // shown_ keeps everything read so far, so text shown before this call still counts.
        while (shown_.find(text) == std::string::npos) {
            // Each pass waits no longer than the time left to the one deadline set above.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd poll{master_, POLLIN, 0};
            // A timeout or an interrupted poll goes back to the deadline check.
            if (::poll(&poll, 1, static_cast<int>(left)) <= 0)
                continue;
            char buffer[4096];
            const ssize_t count = ::read(master_, buffer, sizeof buffer);
            // End of input or a read error, as when the child's side is closed, ends the wait with
            // false.
            if (count <= 0)
                return false;
            shown_.append(buffer, static_cast<std::size_t>(count));
        }
        return true;
    }

    void type(std::string_view text) { ASSERT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size())); }

    std::optional<int> waitForExit() {
        // The terminal is drained as lumictl goes on writing to it.
        const auto end = Clock::now() + 60s;
        // Without draining, a full terminal buffer could stop lumictl in a write before it exits.
        while (Clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                // A death by signal is reported as 128 plus the signal number, as shells do:
                // SIGKILL gives 137.
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                // "\x01never" is text not expected to appear, so these calls just read for their
                // whole time; after the exit this one collects the last output.
                awaitShown("\x01never", 100ms);
                return status_;
            }
            awaitShown("\x01never", 20ms);
        }
        return std::nullopt;
    }

    const std::string& shown() const { return shown_; }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    // Set once the child has been reaped, so the destructor does not signal a pid that may since
    // belong to another process.
    std::optional<int> status_;
    std::string shown_;
};

TEST(LumictlOnATerminal, TheUpgradeAsksItsQuestionsAndDrawsItsBarOnTheTerminal) {
    testing::installTerminal("320");
    const auto image = wload30d::testing::makeImage(40, 0x05, 0x02);
    wload30d::testing::writeFile("C:\\SQBXISDN\\DAT320D.BIN", image);
    testing::Terminal terminal = testing::startTerminal("QBX320D", "tty");
    ASSERT_NE(terminal.simulator, nullptr);
    const auto output = testsupport::temporaryRoot() / "upgrade-output.txt";
    // No password is on the command line, so lumictl must ask for it on the terminal.
    TerminalSession session({"upgrade"}, output);
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.awaitShown("패스워드 입력 : ")) << session.shown();
    session.type("QUILLFEN\n");
    ASSERT_TRUE(session.awaitShown("[y/N] ")) << session.shown();
    EXPECT_EQ(session.shown().find("QUILLFEN"), std::string::npos) << "the password is not echoed";
    // The terminal shows the question's line ends as CR LF.
    const std::string_view question = wload30d::loadString(wload30d::text::kConfirmUpgrade);
    // Only the question's first line is looked for, ending in CR LF.
    EXPECT_NE(session.shown().find(std::string(question.substr(0, question.find('\n'))) + "\r\n"), std::string::npos);
    session.type("y\n");
    EXPECT_EQ(session.waitForExit(), kExitOk) << session.shown();
    // Each redraw of the bar begins with a carriage return; the last one shows 30 marks for 40 of
    // 40 blocks.
    EXPECT_NE(session.shown().find("\r[##############################] 100%   40/40 blocks"), std::string::npos)
        << session.shown();
    EXPECT_EQ(wload30d::testing::readFile(terminal.flash), image);
    const auto log = wload30d::testing::readFile(output);
    // The power-cycle text goes to standard output, so it is looked for in the file, not on the
    // terminal.
    EXPECT_NE(std::string(log.begin(), log.end()).find(std::string(wload30d::loadString(wload30d::text::kPowerCycle))),
              std::string::npos);
}

TEST(LumictlOnATerminal, AnUnconfirmedUpgradeSendsNothingToTheLoader) {
    testing::installTerminal("320");
    wload30d::testing::writeFile("C:\\SQBXISDN\\DAT320D.BIN", wload30d::testing::makeImage(4, 0x05, 0x02));
    testing::Terminal terminal = testing::startTerminal("QBX320D", "no");
    ASSERT_NE(terminal.simulator, nullptr);
    // The password is given on the command line, so only the confirmation is asked.
    TerminalSession session({"upgrade", "--password", "quillfen"}, testsupport::temporaryRoot() / "no-output.txt");
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.awaitShown("[y/N] ")) << session.shown();
    session.type("n\n");
    EXPECT_EQ(session.waitForExit(), kExitNoPermission);
    EXPECT_NE(session.shown().find("not confirmed"), std::string::npos) << session.shown();
    // Declining leaves the terminal in command mode with no block received.
    EXPECT_EQ(terminal.get("mode"), "command");
    EXPECT_EQ(terminal.get("blocks"), "0");
}

TEST(LumictlPortLock, APortHeldByAnotherProgramIsNotTalkedOver) {
    testing::installTerminal("320");
    testing::Terminal terminal = testing::startTerminal("QBX320D", "held");
    ASSERT_NE(terminal.simulator, nullptr);
    // The test holds the terminal's port itself while lumictl runs.
    auto held = platform::SerialPort::open("COM2");
    ASSERT_NE(held, nullptr);
    auto result = testing::runLumictl({"config", "set", "dialling=enbloc"});
    EXPECT_EQ(result.status, kExitUnavailable);
    // Nothing reached the terminal while the port was held.
    EXPECT_EQ(terminal.get("received"), "0");
    // Releasing the port lets the same command succeed.
    held.reset();
    EXPECT_EQ(testing::runLumictl({"config", "set", "dialling=enbloc"}).status, kExitOk);
}

} // namespace
} // namespace lumitra::lumictl
