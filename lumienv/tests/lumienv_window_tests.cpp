// lumienv's window commands against a real published dialog in another
// process.

#include "lumienv_run.h"

#include "lumitra/testsupport/files.h"
#include "lumitra/testsupport/temporary_root.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;
using lumitra::testsupport::ChildProcess;
using lumitra::testsupport::TemporaryRoot;
using lumitra::testsupport::waitUntil;

namespace {

// This must match the title the fixture dialog gives itself, since the commands find windows by
// this text.
const std::string kTitle = "시험 창";

// "visible=1 topmost=0 ..." as its keys and values, in order.
std::vector<std::pair<std::string, std::string>> keysAndValues(const std::string& line) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
        size_t equals = word.find('=');
        pairs.emplace_back(word.substr(0, equals), equals == std::string::npos ? "" : word.substr(equals + 1));
    }
    return pairs;
}

// With positive set, any non-empty run of digits except exactly "0" passes. Without it, an
// optional leading minus and at least one digit pass, so "-" fails while "-12" passes.
bool isNumber(const std::string& text, bool positive) {
    size_t digits = !positive && text.starts_with('-') ? 1 : 0;
    return text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos &&
           !(positive && text == "0");
}

class LumienvWindows : public ::testing::Test {
protected:
    TemporaryRoot environment;
    const fs::path root = environment.path();
    const fs::path log = root / "fixture.log";
    std::unique_ptr<ChildProcess> fixture;

    // Each test starts its own fixture process, rendering offscreen so no display is needed, with
    // the log path as its argument. Waiting up to 20000 ms for its window keeps every test from
    // starting before the dialog is published.
    void SetUp() override {
        fixture = std::make_unique<ChildProcess>(
            (lumitra::testsupport::builtProgram("../tests/lumienv_window_fixture")).string(),
            std::vector<std::string>{log.string()},
            std::vector<std::string>{"LUMITRA_ROOT=" + root.string(), "QT_QPA_PLATFORM=offscreen"});
        ASSERT_TRUE(fixture->started());
        ASSERT_EQ(run({"wait", kTitle, "--timeout", "20000"}).status, 0);
    }

    LumienvResult run(const std::vector<std::string>& args) { return runLumienv(root, args); }

    bool logContains(const std::string& line) {
        // Polls until the line appears followed by its newline, so only a fully written line
        // counts.
        return waitUntil([&] { return lumitra::testsupport::fileText(log).find(line + "\n") != std::string::npos; });
    }

    // What `lumienv state` printed, as keys and values; empty when it failed.
    std::map<std::string, std::string> state(const std::string& title = kTitle) {
        // A failed call yields an empty map, so a lookup such as state()["active"] gives an empty
        // text and a waitUntil condition just keeps polling.
        LumienvResult result = run({"state", title});
        std::map<std::string, std::string> values;
        if (result.status == 0)
            for (auto& [key, value] : keysAndValues(result.out))
                values[key] = value;
        return values;
    }

    // Returns -1 when waitForExit gives no status.
    int fixtureExitStatus() { return fixture->waitForExit().value_or(-1); }
};

} // namespace

TEST_F(LumienvWindows, ListsTheWindowAndItsControls) {
    LumienvResult windows = run({"windows"});
    EXPECT_EQ(windows.status, 0);
    // Each row of the window list ends with a tab and the title.
    EXPECT_NE(windows.out.find("\t" + kTitle + "\n"), std::string::npos) << windows.out;

    LumienvResult controls = run({"controls", kTitle});
    ASSERT_EQ(controls.status, 0) << controls.err;
    // page, id, kind, enabled, checked, visible, value, text
    for (const char* row : {"1\t1005\tedit\t1\t0\t1\t0\tfirst page", "2\t1005\tedit\t1\t0\t1\t0\tsecond page",
                            "0\t1103\tbutton\t0\t0\t1\t0\tDisabled", "0\t1101\tcombo\t1\t0\t1\t0\tCOM1"})
        EXPECT_NE(controls.out.find(row), std::string::npos) << row << "\n" << controls.out;
}

// page:id picks one of the two 1005 edits, and a plain id follows the tab shown. Setting the tab
// widget 12320 to 1 shows the second page, so a plain 1005 then reads the edit changed there.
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

// Values are indexes and positions: combo index 2 of COM1 to COM4 is COM3, and the slider takes 5
// within its range of 0 to 7. Exit status 5 marks a control that is absent or refuses the action.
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

// Ids from 5000 up are the ones the fixture's command handler logs.
TEST_F(LumienvWindows, SendWaitsUntilTheCommandIsHandled) {
    for (int id : {5001, 5002, 5003})
        ASSERT_EQ(run({"send", kTitle, std::to_string(id)}).status, 0);
    // The send returned only after the handler ran, so the log already holds
    // all three in order.
    EXPECT_NE(lumitra::testsupport::fileText(log).find("command 5001\ncommand 5002\ncommand 5003\n"), std::string::npos)
        << lumitra::testsupport::fileText(log);
}

TEST_F(LumienvWindows, AnswersAMessageBoxLikeAPerson) {
    // --post lets send return without waiting, because the click opens a modal message box that
    // holds the handler until it is answered.
    ASSERT_EQ(run({"send", kTitle, "1104", "--post"}).status, 0);
    ASSERT_EQ(run({"wait", "Fixture Question", "--timeout", "10000"}).status, 0);
    // The box's message text is read as its control 65535.
    EXPECT_EQ(run({"text", "Fixture Question", "65535"}).out, "저장하시겠습니까?\n");
    ASSERT_EQ(run({"send", "Fixture Question", "7"}).status, 0);
    EXPECT_TRUE(logContains("answer 7"));
}

// The keys must come in exactly this order. x and y may be negative, width and height must be
// positive, and screen has the form WxH with both parts positive.
TEST_F(LumienvWindows, PrintsTheWindowsStateOnOneLine) {
    LumienvResult result = run({"state", kTitle});
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_TRUE(result.out.ends_with("\n")) << result.out;
    auto pairs = keysAndValues(result.out);
    std::vector<std::string> keys;
    for (const auto& pair : pairs)
        keys.push_back(pair.first);
    ASSERT_EQ(keys, (std::vector<std::string>{"visible", "topmost", "active", "x", "y", "width", "height", "screen",
                                              "minimized"}))
        << result.out;
    EXPECT_EQ(pairs[0].second, "1") << "the dialog is shown";
    EXPECT_EQ(pairs[1].second, "0") << "and not top-most";
    EXPECT_TRUE(pairs[2].second == "0" || pairs[2].second == "1") << result.out;
    EXPECT_TRUE(isNumber(pairs[3].second, false) && isNumber(pairs[4].second, false)) << result.out;
    EXPECT_TRUE(isNumber(pairs[5].second, true) && isNumber(pairs[6].second, true)) << result.out;
    std::string screen = pairs[7].second;
    size_t times = screen.find('x');
    EXPECT_TRUE(times != std::string::npos && isNumber(screen.substr(0, times), true) &&
                isNumber(screen.substr(times + 1), true))
        << result.out;
    EXPECT_EQ(pairs[8].second, "0") << "not minimized";

    // A message box takes the keyboard from the dialog; activating the
    // dialog takes it back.
    ASSERT_EQ(run({"send", kTitle, "1104", "--post"}).status, 0);
    ASSERT_EQ(run({"wait", "Fixture Question", "--timeout", "10000"}).status, 0);
    // Activation changes asynchronously, so both sides of each switch are polled with waitUntil
    // instead of being read once.
    EXPECT_TRUE(waitUntil([&] { return state("Fixture Question")["active"] == "1" && state()["active"] == "0"; }))
        << run({"state", kTitle}).out;
    ASSERT_EQ(run({"activate", kTitle}).status, 0);
    EXPECT_TRUE(waitUntil([&] { return state()["active"] == "1" && state("Fixture Question")["active"] == "0"; }))
        << run({"state", kTitle}).out;
    EXPECT_EQ(state("Fixture Question")["visible"], "1");
}

// A missing window gives status 4, with a message on stderr and nothing on stdout. A wrong number
// of arguments gives 2.
TEST_F(LumienvWindows, StateOfAWindowThatIsNotThere) {
    LumienvResult missing = run({"state", "없는 창"});
    EXPECT_EQ(missing.status, 4);
    EXPECT_NE(missing.err.find("no window"), std::string::npos) << missing.err;
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(run({"state"}).status, 2);
    EXPECT_EQ(run({"state", kTitle, "extra"}).status, 2);

    ASSERT_EQ(run({"close", kTitle}).status, 0);
    // Waits for the fixture to exit so its window is gone before state is asked; the status itself
    // is not checked here.
    fixtureExitStatus();
    EXPECT_EQ(run({"state", kTitle}).status, 4) << "its window is gone";
}

TEST_F(LumienvWindows, ClosesTheWindow) {
    ASSERT_EQ(run({"activate", kTitle}).status, 0);
    ASSERT_EQ(run({"close", kTitle}).status, 0);
    // The fixture exits with 3 when its dialog ends without being accepted.
    EXPECT_EQ(fixtureExitStatus(), 3) << "closing a dialog rejects it";
    EXPECT_EQ(run({"text", kTitle, "1005"}).status, 4) << "its window is gone";
}

TEST_F(LumienvWindows, AKilledProgramsWindowDisappears) {
    // No wait for exit follows the kill, so send and windows must already treat the window as
    // absent.
    fixture->kill();
    EXPECT_EQ(run({"send", kTitle, "1"}).status, 4);
    EXPECT_EQ(run({"windows"}).out.find(kTitle), std::string::npos);
}
