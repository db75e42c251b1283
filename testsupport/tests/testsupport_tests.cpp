// The test support itself: the environment each test process gets, and child
// processes with their output, status, extra variables, deadline and end.
// The shell stands in for a built program.

#include "lumitra/testsupport/child_process.h"
#include "lumitra/testsupport/files.h"
#include "lumitra/testsupport/temporary_root.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using namespace lumitra::testsupport;
using namespace std::chrono_literals;

TEST(TestSupportRoot, EachTestProcessWorksInAFreshEmptyRootOfItsOwn) {
    const fs::path& root = temporaryRoot();
    ASSERT_FALSE(root.empty());
    EXPECT_TRUE(fs::is_directory(root));
    // The process environment has set LUMITRA_ROOT to this directory.
    EXPECT_EQ(fs::path(std::getenv("LUMITRA_ROOT")), root);
    EXPECT_TRUE(fs::is_empty(root));
}

TEST(TestSupportRoot, ANestedRootIsRemovedAndTheOuterOneComesBack) {
    fs::path inner;
    {
        TemporaryRoot nested;
        inner = nested.path();
        ASSERT_FALSE(inner.empty());
        EXPECT_NE(inner, temporaryRoot());
        EXPECT_EQ(fs::path(std::getenv("LUMITRA_ROOT")), inner);
        // Contents are made so the removal is shown to take a non-empty tree.
        fs::create_directories(inner / "run" / "windows");
    }
    EXPECT_FALSE(fs::exists(inner));
    EXPECT_EQ(fs::path(std::getenv("LUMITRA_ROOT")), temporaryRoot());
}

TEST(TestSupportChild, RunsToItsEndWithTheTestsVariablesAndExtraOnes) {
    ::setenv("LUMITRA_TEST_INHERITED", "inherited", 1);
    ::setenv("LUMITRA_TEST_REPLACED", "old", 1);
    // The non-ASCII text checks that output and variables pass byte for byte; standard error goes
    // to its own file.
    RunResult result = runToEnd("/bin/sh",
                                {"-c", "echo \"$LUMITRA_ROOT $LUMITRA_TEST_INHERITED $LUMITRA_TEST_REPLACED "
                                       "$LUMITRA_TEST_ADDED\"; echo 오류 >&2; exit 3"},
                                {"LUMITRA_TEST_REPLACED=new", "LUMITRA_TEST_ADDED=전화"});
    EXPECT_EQ(result.status, 3);
    // LUMITRA_ROOT reaches the child only by inheritance, while REPLACED takes the extra entry's
    // value.
    EXPECT_EQ(result.out, temporaryRoot().string() + " inherited new 전화\n");
    EXPECT_EQ(result.err, "오류\n");
}

TEST(TestSupportChild, AWaitEndsAtItsDeadlineAndAKillEndsTheChild) {
    // The loop never ends by itself, so only a signal ends it.
    ChildProcess child("/bin/sh", {"-c", "while :; do sleep 1; done"});
    ASSERT_TRUE(child.started());
    // After 50ms there is still no status, so the optional is empty.
    EXPECT_FALSE(child.waitForExit(50ms));
    EXPECT_TRUE(child.running());
    child.kill();
    EXPECT_FALSE(child.running());
    // A 0ms wait returns the stored status: 128 + 9 = 137.
    EXPECT_EQ(child.waitForExit(0ms), 128 + SIGKILL);
}

TEST(TestSupportChild, AChildThatEndsOnItsOwnStopsRunningWithItsStatus) {
    ChildProcess child("/bin/sh", {"-c", "exit 5"});
    // running() reaps the child, so the status is already kept here.
    EXPECT_TRUE(waitUntil([&] { return !child.running(); }));
    EXPECT_EQ(child.waitForExit(0ms), 5);
}

TEST(TestSupportChild, ASignalEndsTheChildWithItsNumber) {
    ChildProcess child("/bin/sh", {"-c", "while :; do sleep 1; done"});
    // SIGTERM (15) gives 143.
    child.sendSignal(SIGTERM);
    EXPECT_EQ(child.waitForExit(), 128 + SIGTERM);
}

TEST(TestSupportChild, WithPipesTheTestTalksToTheChildLineByLine) {
    // Echoes each line back in brackets until its input ends, then says so.
    ChildProcess child("/bin/sh", {"-c", "while read -r line; do echo \"[$line]\"; done; echo end; exit 4"}, {},
                       Streams::Pipes);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.writeInput("one\ntwo\n"));
    EXPECT_EQ(child.readLine(), "[one]");
    EXPECT_EQ(child.readLine(), "[two]");
    // The child waits for input, so a short deadline yields nothing.
    EXPECT_EQ(child.readLine(50ms), std::nullopt) << "nothing more until more comes";
    child.closeInput();
    // Writing after closeInput fails at once.
    EXPECT_FALSE(child.writeInput("late\n"));
    EXPECT_EQ(child.readLine(), "end");
    // The child exited, so the output pipe reaches its end.
    EXPECT_EQ(child.readLine(), std::nullopt) << "the output has ended";
    EXPECT_EQ(child.waitForExit(), 4);
}

TEST(TestSupportChild, AProgramThatIsNotThereDoesNotStart) {
    // With no slash the name is looked up in LUMITRA_BIN_DIR, where it does not exist.
    ChildProcess child("no-such-program-of-the-suite", {});
    EXPECT_FALSE(child.started());
    EXPECT_FALSE(child.waitForExit(0ms));
    // A child that never started keeps the status -1.
    EXPECT_EQ(runToEnd("no-such-program-of-the-suite", {}).status, -1);
}

TEST(TestSupportFiles, ReadsTextAndLinesAndNothingOfAMissingFile) {
    const fs::path path = temporaryRoot() / "written.txt";
    // printf leaves the last line without a newline.
    ASSERT_EQ(runToEnd("/bin/sh", {"-c", "printf 'one\\n두울\\n\\nlast' > " + path.string()}).status, 0);
    EXPECT_EQ(fileText(path), "one\n두울\n\nlast");
    // The empty line is kept, and so is the last line without a line end.
    EXPECT_EQ(fileLines(path), (std::vector<std::string>{"one", "두울", "", "last"}));
    EXPECT_EQ(fileText(temporaryRoot() / "missing"), "");
    EXPECT_TRUE(fileLines(temporaryRoot() / "missing").empty());
}

TEST(TestSupportWait, PollsUntilTheConditionHoldsOrTheDeadlinePasses) {
    int asked = 0;
    // The condition is called until its third call holds.
    EXPECT_TRUE(waitUntil([&] { return ++asked == 3; }));
    EXPECT_EQ(asked, 3);
    // A condition that never holds gives false once 30ms have passed.
    EXPECT_FALSE(waitUntil([] { return false; }, 30ms));
}

} // namespace
