// Published Qt windows: a dialog with a property sheet driven from another
// process as a person would drive it, hidden windows, the state of a window
// its program shows, hides, moves and keeps on top, message boxes answered by
// button id, and widgets of the test process itself.

#include "windows_support.h"

#include "lumitra/platform/qt/messagebox.h"
#include "lumitra/platform/qt/window.h"
#include "lumitra/platform/windows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <future>

namespace {

using namespace lumitra::platform;
using namespace windows_test;
namespace qt = lumitra::platform::qt;

// Returns the control's text, or on failure the error's name in angle brackets, so one string
// comparison covers both outcomes; the cases below expect an unknown id such as 4242 to read as
// "<no such control>".
std::string textOf(const WindowRef& window, ControlAddress address) {
    WindowError error = WindowError::None;
    auto text = controlText(window, address, &error);
    return text ? *text : std::string("<") + toString(error) + ">";
}

// Scans the whole listing for the entry with this page and id; the result is empty both when the
// listing itself fails and when nothing matches.
std::optional<ControlInfo> controlOf(const WindowRef& window, int page, int id) {
    auto controls = listControls(window);
    if (!controls)
        return std::nullopt;
    for (const auto& control : *controls)
        if (control.page == page && control.id == id)
            return control;
    return std::nullopt;
}

// Control 0:1020 is read as the dialog's event log, where each entry is followed by ';'. Appending
// ';' to the event makes the match end at an entry boundary, so "check:on" cannot match a longer
// entry that only starts with it.
bool logShows(const WindowRef& window, const std::string& event) {
    return textOf(window, {0, 1020}).find(event + ";") != std::string::npos;
}

// The dialog of the helper program, published by another process.
class WindowsQtDialog : public ::testing::Test {
protected:
    // The test name goes into the title so each test's helper publishes a window no other test
    // uses, and awaitWindow cannot pick up a window left over from an earlier test.
    void SetUp() override {
        title_ = std::string("교환기 및 부가 서비스 설정 ") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        child_ = std::make_unique<Child>(std::vector<std::string>{"qt-dialog", title_});
        auto found = awaitWindow(title_);
        // A failed ASSERT in SetUp ends the test before its body runs, so the body may assume
        // dialog_ is set.
        ASSERT_TRUE(found) << "the dialog was never published";
        dialog_ = *found;
    }

    std::string title_;
    std::unique_ptr<Child> child_;
    WindowRef dialog_;
};

// The process's own QApplication, for widgets published by the test itself.
QApplication& application() {
    // argc and argv are static because QApplication requires them to stay valid for its whole
    // life. The application is created once with new and never deleted, so every test in the
    // process shares it, and widgets made later reuse the same event loop.
    static int argc = 1;
    static char name[] = "platform_windows_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Runs the event loop until the future is ready, as a window thread would
// while another thread sends to it.
template <typename T>
T serveUntilReady(std::future<T>& future) {
    // Each poll processes events for up to 10 ms on this thread. That is what lets a request made
    // from the async thread be carried out here; without it, a sender waiting on this thread would
    // never be served.
    waitUntil([&] {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    return future.get();
}

// The helper's plain window, which its program hides, shows, moves, resizes,
// minimizes and keeps on top when sent these commands.
enum PlainWindowCommand {
    // The values run on consecutively from 5101, so kShow is 5102, kMoveTo37x41 5103 and
    // kShowNormal 5108.
    kHide = 5101,
    kShow,
    kMoveTo37x41,
    kResizeTo480x360,
    kStayOnTop,
    kStopStayingOnTop,
    kMinimize,
    kShowNormal,
};

class WindowsQtWindowState : public ::testing::Test {
protected:
    // The helper publishes two windows, title_ and title_ + " other". Waiting until the second one
    // is visible settles start-up before any state is compared, since that window is shown last.
    void SetUp() override {
        title_ = std::string("창 상태 ") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        child_ = std::make_unique<Child>(std::vector<std::string>{"qt-window", title_});
        auto found = awaitWindow(title_);
        auto other = awaitWindow(title_ + " other");
        ASSERT_TRUE(found && other) << "the windows were never published";
        window_ = *found;
        other_ = *other;
        ASSERT_TRUE(waitUntil([&] { return stateOf(other_).visible; })) << "the second window shows last";
    }

    // Records a non-fatal failure naming the error when the state cannot be read, then returns a
    // default state so a loop of checks carries on and reports every step.
    static WindowState stateOf(const WindowRef& window) {
        WindowError error = WindowError::None;
        auto state = windowState(window, &error);
        EXPECT_TRUE(state) << toString(error);
        return state.value_or(WindowState{});
    }

    std::string title_;
    std::unique_ptr<Child> child_;
    WindowRef window_;
    WindowRef other_;
};

} // namespace

TEST_F(WindowsQtWindowState, FollowsWhatTheProgramDoesToItsWindow) {
    QSize screen = application().primaryScreen()->size();
    // The starting expectation is visible with the other three flags false, at 100,80 and 320x200,
    // on a screen the size of this process's primary screen.
    WindowState expected{true, false, false, false, 100, 80, 320, 200, screen.width(), screen.height()};
    struct Step {
        int command;
        std::function<void(WindowState&)> change;
    } steps[] = {
        {0, [](WindowState&) {}},  // as it started
        {kHide, [](WindowState& state) { state.visible = false; }},
        {kMoveTo37x41, [](WindowState& state) { state.x = 37, state.y = 41; }},
        {kShow, [](WindowState& state) { state.visible = true; }},
        {kResizeTo480x360, [](WindowState& state) { state.width = 480, state.height = 360; }},
        {kStayOnTop, [](WindowState& state) { state.topmost = true; }},
        {kMinimize, [](WindowState& state) { state.minimized = true; }},
        {kShowNormal, [](WindowState& state) { state.minimized = false; }},
        {kStopStayingOnTop, [](WindowState& state) { state.topmost = false; }},
        {kHide, [](WindowState& state) { state.visible = false; }},
    };
    for (const auto& step : steps) {
        // Command 0 marks the first step, which checks the starting state without sending
        // anything.
        if (step.command != 0) {
            ASSERT_EQ(sendCommand(window_, step.command), WindowError::None) << step.command;
        }
        // expected carries over from step to step, so each check covers everything done so far.
        // After kResizeTo480x360, for example, the window must be visible at 37,41 and sized
        // 480x360, because the earlier move survived both the hide and the show.
        step.change(expected);
        WindowState state = stateOf(window_);
        // Which window has the keyboard is the next test's matter.
        expected.active = state.active;
        // Comparing the string forms compares every field at once and prints both states when they
        // differ.
        EXPECT_EQ(toString(state), toString(expected)) << "after command " << step.command;
    }
}

TEST_F(WindowsQtWindowState, TheActivatedWindowIsTheActiveOne) {
    // Activates each window in turn, first window_ and then other_, so activation is seen to move
    // in both directions. The condition is polled because the test waits for the change rather
    // than expecting it at once.
    for (const auto& [target, bystander] : {std::pair{window_, other_}, std::pair{other_, window_}}) {
        ASSERT_EQ(activateWindow(target), WindowError::None);
        EXPECT_TRUE(waitUntil([&] { return stateOf(target).active && !stateOf(bystander).active; }))
            << target.title << ": " << toString(stateOf(target)) << "; " << bystander.title << ": "
            << toString(stateOf(bystander));
    }
}

TEST_F(WindowsQtWindowState, AWindowThatWasNeverShownIsNotVisible) {
    // A third helper, started with "qt-hidden", publishes a window that is never shown; its flags
    // must all read false.
    Child hidden({"qt-hidden", title_ + " hidden"});
    auto window = awaitWindow(title_ + " hidden");
    ASSERT_TRUE(window);
    WindowState state = stateOf(*window);
    EXPECT_FALSE(state.visible);
    EXPECT_FALSE(state.active);
    EXPECT_FALSE(state.topmost);
}

// Page 0 looks first on the current page, and a page number n looks only on page n. So {0,1005}
// reads "first" while page 1 is current, {2,1001} fails because 1001 is not on page 2, and
// {3,1005} fails because there is no third page. The hidden static 1012 can still be read.
TEST_F(WindowsQtDialog, ControlsAreReadByAddressWithPages) {
    struct Case {
        ControlAddress address;
        std::string text;
    } cases[] = {
        {{0, 1001}, "initial"},
        {{1, 1005}, "first"},
        {{2, 1005}, "second"},
        {{0, 1005}, "first"},  // the current page
        {{0, 1003}, "zero"},
        {{0, 1004}, "10"},
        {{0, 1009}, "42"},
        {{0, 1006}, "&Press"},
        {{0, 1010}, " 등록 정보 "},
        {{0, 1012}, "secret"},
        {{2, 1016}, "Radio 1016"},
        {{0, kIdOk}, "OK"},
        {{0, 4242}, "<no such control>"},
        {{3, 1005}, "<no such control>"},
        {{2, 1001}, "<no such control>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(dialog_, c.address), c.text) << c.address.page << ":" << c.address.id;

    // Setting the tabs to index 1 makes the second page current, so 0:1005 now reads "second". The
    // following lines check that page 0 finds 1016, which is on the now-current page, and 1007,
    // which is on a page that is no longer current.
    ASSERT_EQ(setControl(dialog_, {0, 1010}, "1"), WindowError::None);
    EXPECT_EQ(textOf(dialog_, {0, 1005}), "second") << "page 0 looks on the current page";
    EXPECT_EQ(textOf(dialog_, {0, 1016}), "Radio 1016");
    EXPECT_EQ(textOf(dialog_, {0, 1007}), "On the first page") << "and then on any page";
}

// Each control is listed once with its page. value carries a slider's position or a progress bar's
// level and is -1 for list 2:1018 with nothing selected. The case loop expects every listed
// control to start unchecked.
TEST_F(WindowsQtDialog, TheListingDescribesEveryControl) {
    auto controls = listControls(dialog_);
    ASSERT_TRUE(controls);
    struct Case {
        int page;
        int id;
        const char* kind;
        const char* text;
        bool enabled;
        bool visible;
        int value;
    } cases[] = {
        {0, 1001, "edit", "initial", true, true, 0},
        {0, 1002, "check", "Check", true, true, 0},
        {0, 1003, "combo", "zero", true, true, 0},
        {0, 1004, "slider", "10", true, true, 10},
        {0, 1006, "button", "&Press", true, true, 0},
        {0, 1008, "button", "Never", false, true, 0},
        {0, 1009, "progress", "42", true, true, 42},
        {0, 1012, "static", "secret", true, false, 0},
        {0, 1010, "tabs", " 등록 정보 ", true, true, 0},
        {1, 1005, "edit", "first", true, true, 0},
        {1, 1007, "check", "On the first page", true, true, 0},
        {2, 1005, "edit", "second", true, true, 0},
        {2, 1016, "radio", "Radio 1016", true, true, 0},
        {2, 1018, "list", "", true, true, -1},
        {0, kIdOk, "button", "OK", true, true, 0},
        {0, kIdCancel, "button", "Cancel", true, true, 0},
    };
    for (const auto& c : cases) {
        // Matching uses both page and id because 1005 appears on pages 1 and 2 as two separate
        // entries.
        auto found = std::find_if(controls->begin(), controls->end(),
                                  [&](const ControlInfo& info) { return info.page == c.page && info.id == c.id; });
        ASSERT_NE(found, controls->end()) << c.page << ":" << c.id;
        EXPECT_EQ(found->kind, c.kind) << c.id;
        EXPECT_EQ(found->text, c.text) << c.id;
        EXPECT_EQ(found->enabled, c.enabled) << c.id;
        EXPECT_EQ(found->visible, c.visible) << c.id;
        EXPECT_EQ(found->value, c.value) << c.id;
        EXPECT_FALSE(found->checked) << c.id;
    }
}

// The cases run in order on one dialog, so state carries forward. Check 1002 is turned on and then
// off; combo 1003 is set by index "2", which shows "two" and logs activated:2, and then by the
// text "one", which logs index 1. Cases with no event check only the resulting text.
TEST_F(WindowsQtDialog, SettingControlsDoesWhatAPersonWould) {
    struct Case {
        ControlAddress address;
        const char* value;
        const char* text;   // the control's text afterwards
        const char* event;  // what the dialog saw, or nothing
    } cases[] = {
        {{0, 1001}, "안녕 hello", "안녕 hello", "edited:안녕 hello;finished"},
        {{0, 1002}, "1", "Check", "check:on"},
        {{0, 1002}, "0", "Check", "check:off"},
        {{0, 1003}, "2", "two", "activated:2"},
        {{0, 1003}, "one", "one", "activated:1"},
        {{0, 1004}, "55", "55", "released:55"},
        {{2, 1018}, "1", "b", "item:b"},
        {{2, 1005}, "changed", "changed", nullptr},
        {{0, 1010}, "1", "부가서비스 설정", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(setControl(dialog_, c.address, c.value), WindowError::None) << c.address.id << " " << c.value;
        EXPECT_EQ(textOf(dialog_, c.address), c.text) << c.address.id;
        if (c.event) {
            EXPECT_TRUE(logShows(dialog_, c.event)) << c.event << " in " << textOf(dialog_, {0, 1020});
        }
    }
    EXPECT_EQ(textOf(dialog_, {1, 1005}), "first") << "the other page's 1005 is untouched";

    // Selecting 1017 after 1016 must uncheck 1016; checked is read again from a fresh listing each
    // time.
    ASSERT_EQ(setControl(dialog_, {2, 1016}, "1"), WindowError::None);
    EXPECT_TRUE(controlOf(dialog_, 2, 1016)->checked);
    ASSERT_EQ(setControl(dialog_, {2, 1017}, "1"), WindowError::None);
    EXPECT_FALSE(controlOf(dialog_, 2, 1016)->checked) << "radio buttons of a group exclude each other";
    EXPECT_TRUE(controlOf(dialog_, 2, 1017)->checked);

    // Every refusal here is Refused except the unknown id, which is NoControl. Afterwards the
    // combo still reads "one" from the earlier case, so the refused "7" and "seven" left it
    // unchanged.
    struct Refusal {
        ControlAddress address;
        const char* value;
        WindowError error;
    } refusals[] = {
        {{0, 1008}, "1", WindowError::Refused},   // disabled
        {{0, 1009}, "5", WindowError::Refused},   // a progress bar
        {{0, 1012}, "x", WindowError::Refused},   // a static text
        {{0, 1006}, "1", WindowError::Refused},   // a plain button
        {{0, 1003}, "7", WindowError::Refused},   // no such item
        {{0, 1003}, "seven", WindowError::Refused},
        {{0, 1002}, "2", WindowError::Refused},   // not a three-state box
        {{0, 1004}, "101", WindowError::Refused}, // beyond the slider's range
        {{0, 1010}, "x", WindowError::Refused},
        {{0, 4242}, "1", WindowError::NoControl},
    };
    for (const auto& r : refusals)
        EXPECT_EQ(setControl(dialog_, r.address, r.value), r.error) << r.address.id << " " << r.value;
    EXPECT_EQ(textOf(dialog_, {0, 1003}), "one");
}

TEST_F(WindowsQtDialog, CommandsClickButtonsAndReachTheCommandHandler) {
    // sendCommand is expected to return only after the click has run, so the log is read straight
    // away without waiting.
    EXPECT_EQ(sendCommand(dialog_, 1006), WindowError::None);
    EXPECT_TRUE(logShows(dialog_, "pressed")) << "the click has happened when the send returns";
    EXPECT_EQ(sendCommand(dialog_, 1008), WindowError::Refused);
    EXPECT_EQ(sendCommand(dialog_, 4242), WindowError::NoControl);

    EXPECT_EQ(postCommand(dialog_, 1006), WindowError::None);
    // postCommand returns before the click, so the log is polled. The exact match also shows that
    // nothing else was logged between the two presses.
    EXPECT_TRUE(waitUntil([&] { return textOf(dialog_, {0, 1020}) == "pressed;pressed;"; }));

    // Command 5002 is expected to rename the dialog to title_ + " renamed", after which lookup by
    // the old title must fail: lookup follows the current title.
    EXPECT_EQ(sendCommand(dialog_, 5002), WindowError::None);
    EXPECT_TRUE(awaitWindow(title_ + " renamed"));
    EXPECT_FALSE(findWindow(title_));
}

TEST_F(WindowsQtDialog, ActivationBringsAWindowForward) {
    auto other = awaitWindow(title_ + " other");
    ASSERT_TRUE(other) << "a plain window shown by the program is published too";
    // Command 5001 is sent on each poll, and the test expects the dialog to log "active:" followed
    // by the active window's title. Re-sending picks up the activation whenever it lands.
    for (const auto& target : {*other, dialog_}) {
        ASSERT_EQ(activateWindow(target), WindowError::None);
        EXPECT_TRUE(waitUntil([&] {
            sendCommand(dialog_, 5001);
            return logShows(dialog_, "active:" + target.title);
        })) << target.title;
    }
}

TEST_F(WindowsQtDialog, ClosingTheDialogEndsItsProgram) {
    EXPECT_EQ(closeWindow(dialog_), WindowError::None);
    // The helper is expected to exit with 20 plus the dialog's result code, so closing (Rejected,
    // 0) gives 20 and OK (Accepted, 1) gives 21.
    EXPECT_EQ(child_->awaitExit(), 20 + QDialog::Rejected);
    EXPECT_FALSE(findWindow(title_));
}

TEST_F(WindowsQtDialog, TheOkCommandOfADialogIsAnsweredBeforeItsProgramEnds) {
    // The send must return None even though accepting the dialog ends the helper's program.
    EXPECT_EQ(sendCommand(dialog_, kIdOk), WindowError::None);
    EXPECT_EQ(child_->awaitExit(), 20 + QDialog::Accepted);
}

TEST_F(WindowsQtDialog, AModalBoxOpenedByACommandCanBeAnsweredWhileTheSendWaits) {
    // The send runs on another thread because it does not return until the modal box that command
    // 5003 opens is closed.
    auto send = std::async(std::launch::async, [&] { return sendCommand(dialog_, 5003); });
    auto box = awaitWindow(title_ + " nested");
    ASSERT_TRUE(box);
    EXPECT_EQ(textOf(*box, {0, kIdMessageText}), "nested");
    EXPECT_EQ(send.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the send waits for the box";
    // Answering the box from this thread releases the pending send, and the dialog then logs the
    // box's answer.
    EXPECT_EQ(sendCommand(*box, kIdCancel), WindowError::None);
    EXPECT_EQ(send.get(), WindowError::None);
    EXPECT_TRUE(logShows(dialog_, "nested:2"));
}

TEST(WindowsQt, AWindowThatWasNeverShownIsPublished) {
    // A fixed title is used here; the label is expected to report visible even though its window
    // was never shown.
    Child child({"qt-hidden", "LumitraCallWaiting"});
    auto window = awaitWindow("LumitraCallWaiting");
    ASSERT_TRUE(window);
    EXPECT_EQ(textOf(*window, {0, 1000}), "hidden text");
    auto label = controlOf(*window, 0, 1000);
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->visible) << "a control is visible when its window shows";
}

TEST(WindowsQt, MessageBoxesAreAnsweredByButtonId) {
    struct Case {
        const char* buttons;
        int answer;
        int absent;  // a button the box does not have
    } cases[] = {
        {"ok", kIdOk, kIdCancel},          {"ok-cancel", kIdOk, kIdYes},   {"ok-cancel", kIdCancel, kIdNo},
        {"yes-no", kIdYes, kIdOk},         {"yes-no", kIdNo, kIdCancel},   {"yes-no-cancel", kIdNo, kIdOk},
        {"yes-no-cancel", kIdCancel, kIdOk},
    };
    // The text contains a line break, so the read must return both lines exactly.
    const std::string text = "전화기 사용 중에는 설정이 불가능합니다. \n두 번째 줄";
    for (const auto& c : cases) {
        std::string caption = std::string("Lumitra QBX3X0D 설정 ") + c.buttons + " " + std::to_string(c.answer);
        Child child({"message-box", c.buttons, "exclamation", caption, text});
        auto box = awaitWindow(caption);
        ASSERT_TRUE(box) << caption;
        EXPECT_EQ(textOf(*box, {0, kIdMessageText}), text);
        // Sending a missing button's id must fail with NoControl and leave the box open for the
        // real answer, whose id then becomes the child's exit code.
        EXPECT_EQ(sendCommand(*box, c.absent), WindowError::NoControl) << caption;
        EXPECT_EQ(sendCommand(*box, c.answer), WindowError::None) << caption;
        EXPECT_EQ(child.awaitExit(), c.answer) << caption;
        EXPECT_FALSE(findWindow(caption));
    }
}

TEST(WindowsQt, AYesNoBoxCannotBeClosedWithoutAnAnswer) {
    Child child({"message-box", "yes-no", "stop", "펌웨어 Upgrade", "정말 펌웨어 Upgrade를 시작하시겠습니까?"});
    auto box = awaitWindow("펌웨어 Upgrade");
    ASSERT_TRUE(box);
    // The close request itself succeeds, yet a yes-no box stays open; only an answer ends it.
    EXPECT_EQ(closeWindow(*box), WindowError::None);
    EXPECT_TRUE(findWindow("펌웨어 Upgrade"));
    EXPECT_EQ(sendCommand(*box, kIdYes), WindowError::None);
    EXPECT_EQ(child.awaitExit(), kIdYes);
}

TEST(WindowsQt, WidgetsOfTheSameProcessAnswerFromAnyThread) {
    // The application must exist before any widget is created.
    application();
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Lumitra 관리자"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* button = new QPushButton(QStringLiteral("DCD"));
    auto* edit = new QLineEdit(QStringLiteral("text"));
    layout->addWidget(button);
    layout->addWidget(edit);
    // The ids make the button reachable at 0:1 and the edit at 0:1001.
    qt::setControlId(button, 1);
    qt::setControlId(edit, 1001);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    ASSERT_TRUE(qt::publishWindow(&dialog));
    // A second publish of the same widget must not add an entry; listWindows is expected to hold
    // exactly one.
    ASSERT_TRUE(qt::publishWindow(&dialog)) << "publishing twice is harmless";
    EXPECT_EQ(listWindows().size(), 1u);

    auto window = findWindow("Lumitra 관리자");
    ASSERT_TRUE(window);
    // From the window's own thread: carried out at once.
    EXPECT_EQ(sendCommand(*window, 1), WindowError::None);
    EXPECT_EQ(clicks, 1);

    // From another thread: carried out on the window's thread, between events.
    auto sent = std::async(std::launch::async, [&] { return sendCommand(*window, 1); });
    // This thread owns the dialog, so the async send can be served only while serveUntilReady
    // processes events here.
    EXPECT_EQ(serveUntilReady(sent), WindowError::None);
    EXPECT_EQ(clicks, 2);
    auto text = std::async(std::launch::async, [&] { return controlText(*window, {0, 1001}); });
    EXPECT_EQ(serveUntilReady(text), "text");

    // Renaming the widget changes which title finds it, without publishing it again.
    dialog.setWindowTitle(QStringLiteral("Lumitra 관리자 (2)"));
    EXPECT_FALSE(findWindow("Lumitra 관리자"));
    EXPECT_TRUE(findWindow("Lumitra 관리자 (2)"));
}

TEST(WindowsQt, AWidgetOfTheSameProcessTellsItsStateOnAnyThread) {
    application();
    QWidget widget;
    widget.setWindowTitle(QStringLiteral("Lumitra Firmware Upgrade"));
    widget.setWindowFlag(Qt::WindowStaysOnTopHint);
    widget.setGeometry(12, 34, 200, 100);
    ASSERT_TRUE(qt::publishWindow(&widget));
    auto window = findWindow("Lumitra Firmware Upgrade");
    ASSERT_TRUE(window);

    // Read directly on the widget's own thread while it is hidden. The stays-on-top flag and the
    // requested geometry must already be reported.
    auto hidden = windowState(*window);
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->visible);
    EXPECT_TRUE(hidden->topmost);
    EXPECT_EQ(QRect(hidden->x, hidden->y, hidden->width, hidden->height), QRect(12, 34, 200, 100));

    widget.show();
    // After show the state is read from another thread, so this thread must serve events for the
    // answer to arrive.
    auto fromElsewhere = std::async(std::launch::async, [&] { return windowState(*window); });
    auto shown = serveUntilReady(fromElsewhere);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->visible);
    // The expectation is Qt's own geometry after showing rather than the requested rectangle.
    EXPECT_EQ(QRect(shown->x, shown->y, shown->width, shown->height), widget.geometry());
    EXPECT_EQ(QSize(shown->screenWidth, shown->screenHeight), widget.screen()->size());
}

TEST(WindowsQt, ADestroyedWidgetIsWithdrawnAndARequestRacingItIsNotLeftWaiting) {
    application();
    auto* widget = new QWidget;
    widget->setWindowTitle(QStringLiteral("Short-lived"));
    qt::publishWindow(widget);
    auto window = findWindow("Short-lived");
    ASSERT_TRUE(window);

    // A request from another thread, handed to the window's thread or not
    // yet, while that thread destroys the widget.
    auto sent = std::async(std::launch::async, [&] { return sendCommand(*window, 1); });
    // The widget is deleted on this thread before any events are processed, so the request is
    // either still queued or not yet handed over. Either way it must end with NotFound instead of
    // waiting forever.
    delete widget;
    EXPECT_EQ(serveUntilReady(sent), WindowError::NotFound);
    EXPECT_FALSE(findWindow("Short-lived"));
    // The stale reference keeps failing with NotFound, even when used from the widget's own
    // thread.
    EXPECT_EQ(sendCommand(*window, 1), WindowError::NotFound);
}
