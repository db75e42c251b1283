// lumienv's window commands against a real published dialog in another
// process.

#include "lumienv_run.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string kTitle = "시험 창";

class LumienvWindows : public ::testing::Test {
protected:
    fs::path root = makeTempRoot();
    fs::path log = root / "fixture.log";
    pid_t fixture = 0;

    void SetUp() override {
        std::string program = std::string(std::getenv("LUMITRA_BIN_DIR")) + "/../tests/lumienv_window_fixture";
        std::string rootVariable = "LUMITRA_ROOT=" + root.string();
        std::vector<std::string> environment{rootVariable, "QT_QPA_PLATFORM=offscreen"};
        for (char** entry = environ; *entry; ++entry) {
            std::string text(*entry);
            if (text.rfind("LUMITRA_ROOT=", 0) != 0 && text.rfind("QT_QPA_PLATFORM=", 0) != 0)
                environment.push_back(text);
        }
        std::vector<char*> envp;
        for (auto& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string logArgument = log.string();
        char* argv[] = {program.data(), logArgument.data(), nullptr};
        ASSERT_EQ(posix_spawn(&fixture, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        ASSERT_EQ(run({"wait", kTitle, "--timeout", "20000"}).status, 0);
    }

    void TearDown() override {
        if (fixture > 0) {
            kill(fixture, SIGKILL);
            waitpid(fixture, nullptr, 0);
        }
        fs::remove_all(root);
    }

    LumienvResult run(const std::vector<std::string>& args) { return runLumienv(root, args); }

    bool logContains(const std::string& line) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (readFile(log).find(line + "\n") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    int fixtureExitStatus() {
        int status = 0;
        waitpid(fixture, &status, 0);
        fixture = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

} // namespace

TEST_F(LumienvWindows, ListsTheWindowAndItsControls) {
    LumienvResult windows = run({"windows"});
    EXPECT_EQ(windows.status, 0);
    EXPECT_NE(windows.out.find("\t" + kTitle + "\n"), std::string::npos) << windows.out;

    LumienvResult controls = run({"controls", kTitle});
    ASSERT_EQ(controls.status, 0) << controls.err;
    // page, id, kind, enabled, checked, visible, value, text
    for (const char* row : {"1\t1005\tedit\t1\t0\t1\t0\tfirst page", "2\t1005\tedit\t1\t0\t1\t0\tsecond page",
                            "0\t1103\tbutton\t0\t0\t1\t0\tDisabled", "0\t1101\tcombo\t1\t0\t1\t0\tCOM1"})
        EXPECT_NE(controls.out.find(row), std::string::npos) << row << "\n" << controls.out;
}

TEST_F(LumienvWindows, AddressesRepeatedIdsByPage) {
    EXPECT_EQ(run({"text", kTitle, "1:1005"}).out, "first page\n");
    EXPECT_EQ(run({"text", kTitle, "2:1005"}).out, "second page\n");
    EXPECT_EQ(run({"text", kTitle, "1005"}).out, "first page\n") << "a plain id finds the page shown";
    ASSERT_EQ(run({"set", kTitle, "2:1005", "새 번호 1234"}).status, 0);
    EXPECT_EQ(run({"text", kTitle, "2:1005"}).out, "새 번호 1234\n");
    EXPECT_EQ(run({"text", kTitle, "1:1005"}).out, "first page\n");
    ASSERT_EQ(run({"set", kTitle, "12320", "1"}).status, 0);
    EXPECT_EQ(run({"text", kTitle, "1005"}).out, "새 번호 1234\n") << "a plain id follows the page shown";
}

TEST_F(LumienvWindows, SetsControlsAsAPersonWould) {
    ASSERT_EQ(run({"set", kTitle, "1100", "1"}).status, 0);
    EXPECT_TRUE(logContains("check on"));
    ASSERT_EQ(run({"set", kTitle, "1101", "2"}).status, 0);
    EXPECT_EQ(run({"text", kTitle, "1101"}).out, "COM3\n");
    ASSERT_EQ(run({"set", kTitle, "1102", "5"}).status, 0);
    EXPECT_EQ(run({"text", kTitle, "1102"}).out, "5\n");

    EXPECT_EQ(run({"set", kTitle, "1101", "9"}).status, 5) << "no fifth port";
    EXPECT_EQ(run({"set", kTitle, "4242", "1"}).status, 5) << "no such control";
    EXPECT_EQ(run({"send", kTitle, "1103"}).status, 5) << "a disabled button refuses";
}

TEST_F(LumienvWindows, SendWaitsUntilTheCommandIsHandled) {
    for (int id : {5001, 5002, 5003})
        ASSERT_EQ(run({"send", kTitle, std::to_string(id)}).status, 0);
    // The send returned only after the handler ran, so the log already holds
    // all three in order.
    EXPECT_NE(readFile(log).find("command 5001\ncommand 5002\ncommand 5003\n"), std::string::npos) << readFile(log);
}

TEST_F(LumienvWindows, AnswersAMessageBoxLikeAPerson) {
    ASSERT_EQ(run({"send", kTitle, "1104", "--post"}).status, 0);
    ASSERT_EQ(run({"wait", "Fixture Question", "--timeout", "10000"}).status, 0);
    EXPECT_EQ(run({"text", "Fixture Question", "65535"}).out, "저장하시겠습니까?\n");
    ASSERT_EQ(run({"send", "Fixture Question", "7"}).status, 0);
    EXPECT_TRUE(logContains("answer 7"));
}

TEST_F(LumienvWindows, ClosesTheWindow) {
    ASSERT_EQ(run({"activate", kTitle}).status, 0);
    ASSERT_EQ(run({"close", kTitle}).status, 0);
    EXPECT_EQ(fixtureExitStatus(), 3) << "closing a dialog rejects it";
    EXPECT_EQ(run({"text", kTitle, "1005"}).status, 4) << "its window is gone";
}

TEST_F(LumienvWindows, AKilledProgramsWindowDisappears) {
    kill(fixture, SIGKILL);
    fixtureExitStatus();
    EXPECT_EQ(run({"send", kTitle, "1"}).status, 4);
    EXPECT_EQ(run({"windows"}).out.find(kTitle), std::string::npos);
}
