// Published windows without Qt: finding them by title across processes,
// sending them commands, asking their state, what happens when their program
// dies, single-instance claims, and who may reach them.

#include "windows_support.h"

#include "local_socket.h"
#include "window_protocol.h"

#include "lumitra/platform/environment.h"
#include "lumitra/platform/windows.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <thread>

namespace {

using namespace lumitra::platform;
using namespace windows_test;
namespace fs = std::filesystem;

// Looks the pair up in the full window list rather than by title, so a window of another pid with
// the same title does not count.
bool isListed(const std::string& title, int pid) {
    auto windows = listWindows();
    return std::any_of(windows.begin(), windows.end(),
                       [&](const WindowRef& window) { return window.title == title && window.pid == pid; });
}

// Returns the file names of the records in the windows run directory whose names start with
// "PID."; an empty result means none are left for that process.
std::vector<std::string> recordsOf(int pid) {
    std::vector<std::string> names;
    std::string prefix = std::to_string(pid) + ".";
    for (const auto& entry : fs::directory_iterator(Environment::current().runDirectory() / "windows"))
        if (entry.path().filename().string().starts_with(prefix))
            names.push_back(entry.path().filename().string());
    return names;
}

// A window of the test process itself that notes what it is asked and on
// which thread.
class LocalWindow : public WindowHandler {
public:
    // Notes each id and the thread it ran on before calling onCommand, so a nested send made from
    // onCommand is noted after its outer command.
    WindowError command(int id) override {
        commands.push_back(id);
        threads.push_back(std::this_thread::get_id());
        if (onCommand)
            onCommand(id);
        return WindowError::None;
    }
    std::optional<std::string> controlText(const ControlAddress&) override { return std::nullopt; }
    WindowError setControl(const ControlAddress&, std::string_view) override { return WindowError::Refused; }
    std::vector<ControlInfo> controls() override { return {}; }
    void activate() override {}
    void close() override {}

    // Filled in arrival order; threads[i] is the thread that ran commands[i].
    std::vector<int> commands;
    std::vector<std::thread::id> threads;
    // An optional hook run inside each command, while the sender is still waiting.
    std::function<void(int)> onCommand;
};

// A raw connection to a process's window socket, for what no sender of ours
// would send.
class RawConnection {
public:
    // Nothing is sent here; a failed connect leaves connected() false for the test to assert.
    explicit RawConnection(int pid) {
        fd_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        auto address = local_socket::abstractAddress(window_protocol::socketName(pid));
        connected_ = ::connect(fd_, address.get(), address.length) == 0;
    }
    ~RawConnection() { ::close(fd_); }

    bool connected() const { return connected_; }
    void send(const std::string& message) { ::send(fd_, message.data(), message.size(), MSG_NOSIGNAL); }
    // The next packet, empty when the other side closed the connection.
    std::optional<std::string> receive() {
        pollfd entry{fd_, POLLIN, 0};
        // Waits up to kPatience; nothing arriving in that time gives nullopt, which tells "no
        // answer" apart from "closed".
        if (::poll(&entry, 1, static_cast<int>(kPatience.count())) <= 0)
            return std::nullopt;
        // A buffer of kMaxMessage holds any packet the protocol allows; a seqpacket recv discards
        // whatever does not fit.
        char buffer[window_protocol::kMaxMessage];
        ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        // recv returns 0 when the peer closed the connection and -1 on error; both become an empty
        // string.
        return std::string(buffer, static_cast<size_t>(std::max<ssize_t>(got, 0)));
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

} // namespace

// Addresses are an optional "page:" and an id, each decimal or 0x hex, up to 0xFFFF. "1:0x3ef"
// gives page 1, id 1007; a sign, a space, an empty part or a third field is rejected.
TEST(WindowsControlAddress, ParsesIdsAndPages) {
    struct Case {
        const char* text;
        std::optional<std::pair<int, int>> expected;  // page, id
    } cases[] = {
        {"1005", std::pair{0, 1005}},
        {"2:1005", std::pair{2, 1005}},
        {"0xFFFF", std::pair{0, 0xFFFF}},
        {"1:0x3ef", std::pair{1, 1007}},
        {"0", std::pair{0, 0}},
        {"", std::nullopt},
        {":5", std::nullopt},
        {"2:", std::nullopt},
        {"-1", std::nullopt},
        {"65536", std::nullopt},
        {"12a", std::nullopt},
        {" 12", std::nullopt},
        {"1:2:3", std::nullopt},
        {"0x", std::nullopt},
    };
    for (const auto& c : cases) {
        auto address = ControlAddress::parse(c.text);
        // ASSERT, so a mismatch stops before expected is dereferenced.
        ASSERT_EQ(address.has_value(), c.expected.has_value()) << c.text;
        if (address) {
            EXPECT_EQ(address->page, c.expected->first) << c.text;
            EXPECT_EQ(address->id, c.expected->second) << c.text;
        }
    }
}

// One child publishes two windows; each must be found with its own serial.
TEST(WindowsCore, AWindowOfAnotherProgramIsFoundByItsExactTitleOnly) {
    Child child({"core", "Lumitra 관리자", "LumitraCallWaiting"});
    auto panel = awaitWindow("Lumitra 관리자");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->pid, child.pid());
    EXPECT_EQ(panel->title, "Lumitra 관리자");
    auto notifier = findWindow("LumitraCallWaiting");
    ASSERT_TRUE(notifier);
    EXPECT_NE(notifier->serial, panel->serial);

    // Case, a trailing space, a prefix, a truncation and the empty title must all miss.
    for (const char* other : {"lumitra 관리자", "Lumitra 관리자 ", "Lumitra", "LumitraCallWaitin", ""})
        EXPECT_FALSE(findWindow(other)) << other;
    EXPECT_TRUE(isListed("Lumitra 관리자", child.pid()));
    EXPECT_TRUE(isListed("LumitraCallWaiting", child.pid()));
}

TEST(WindowsCore, ASendReturnsOnlyAfterTheHandlerHasRun) {
    Child child({"core", "qbxbacp target"});
    auto window = awaitWindow("qbxbacp target");
    ASSERT_TRUE(window);
    // The handler takes a while before it notes the command.
    EXPECT_EQ(sendCommand(*window, 500), WindowError::None);
    EXPECT_TRUE(logged("qbxbacp target command 500"));

    EXPECT_EQ(sendCommand(*window, 1014), WindowError::None);
    EXPECT_EQ(postCommand(*window, 1015), WindowError::None);
    // 9999 is answered NoControl and leaves no log line, so exactly three lines are expected
    // below.
    EXPECT_EQ(sendCommand(*window, 9999), WindowError::NoControl);
    std::vector<std::string> lines;
    for (const auto& line : loggedLines())
        if (line.starts_with("qbxbacp target"))
            lines.push_back(line);
    std::vector<std::string> expected = {"qbxbacp target command 500", "qbxbacp target command 1014",
                                         "qbxbacp target command 1015"};
    // The lines must also appear in the order the requests were made.
    EXPECT_EQ(lines, expected);
}

TEST(WindowsCore, ControlRequestsCarryTheirAnswersAcross) {
    Child child({"core", "Controls"});
    auto window = awaitWindow("Controls");
    ASSERT_TRUE(window);

    WindowError error = WindowError::Failed;
    // Address 2:1 reaches id 1 on page 2, whose text names the page; the out-parameter error
    // reports success as None.
    EXPECT_EQ(controlText(*window, {2, 1}, &error), "Controls on page 2");
    EXPECT_EQ(error, WindowError::None);
    EXPECT_FALSE(controlText(*window, {0, 77}, &error));
    EXPECT_EQ(error, WindowError::NoControl);

    EXPECT_EQ(setControl(*window, {1, 1}, "값 value"), WindowError::None);
    // Id 2 is refused, but the helper logs the request before refusing it.
    EXPECT_EQ(setControl(*window, {0, 2}, "x"), WindowError::Refused);
    EXPECT_TRUE(logged("Controls set 1:1 값 value"));

    auto controls = listControls(*window, &error);
    ASSERT_TRUE(controls);
    ASSERT_EQ(controls->size(), 2u);
    const ControlInfo& slider = (*controls)[0];
    // Each field carries a value distinct from the second control's, so a field dropped or swapped
    // in transfer shows up here.
    EXPECT_EQ(slider.page, 3);
    EXPECT_EQ(slider.id, 1234);
    EXPECT_EQ(slider.kind, "slider");
    EXPECT_EQ(slider.text, "Lautstärke 음량");
    EXPECT_FALSE(slider.enabled);
    EXPECT_TRUE(slider.checked);
    EXPECT_FALSE(slider.visible);
    EXPECT_EQ(slider.value, -5);
    EXPECT_EQ((*controls)[1].text, "Controls");

    EXPECT_EQ(activateWindow(*window), WindowError::None);
    EXPECT_EQ(closeWindow(*window), WindowError::None);
    EXPECT_TRUE(logged("Controls activate"));
    EXPECT_TRUE(logged("Controls close"));
}

TEST(WindowsCore, AWindowsStateCrossesIntactAndAWindowThatDoesNotTellRefuses) {
    Child child({"core", "Placed"});
    auto window = awaitWindow("Placed");
    ASSERT_TRUE(window);
    WindowError error = WindowError::Failed;
    auto state = windowState(*window, &error);
    EXPECT_EQ(error, WindowError::None);
    ASSERT_TRUE(state);
    // What the helper's window reports: on a screen left of the main one.
    WindowState expected{true, true, false, true, -1200, -4, 150, 45, 1024, 768};
    // Comparing the strings first gives a readable message when a field differs; the == check then
    // covers the whole state.
    EXPECT_EQ(toString(*state), toString(expected));
    EXPECT_EQ(*state, expected);

    // LocalWindow does not override state(), and the test expects such a window to answer Refused
    // rather than fail.
    PublishedWindow silent("Silent", std::make_shared<LocalWindow>());
    auto own = findWindow("Silent");
    ASSERT_TRUE(own);
    EXPECT_FALSE(windowState(*own, &error));
    EXPECT_EQ(error, WindowError::Refused);

    // Once its process is killed, the window is no longer found, so the error is NotFound.
    child.kill();
    EXPECT_FALSE(windowState(*window, &error));
    EXPECT_EQ(error, WindowError::NotFound);
}

TEST(WindowsCore, AStateReadsAsKeysAndValues) {
    WindowState state{true, false, true, false, 630, -20, 150, 45, 800, 600};
    // Keys come in a fixed order with minimized last; booleans print as 0 or 1 and the screen as
    // WIDTHxHEIGHT.
    EXPECT_EQ(toString(state), "visible=1 topmost=0 active=1 x=630 y=-20 width=150 height=45 screen=800x600 "
                               "minimized=0");
    state.minimized = true;
    state.visible = false;
    EXPECT_EQ(toString(state), "visible=0 topmost=0 active=1 x=630 y=-20 width=150 height=45 screen=800x600 "
                               "minimized=1");
}

TEST(WindowsProtocol, StateRepliesDecodeAsTheyWereSentAndTruncatedOnesNot) {
    using window_protocol::Operation;
    window_protocol::Reply told;
    told.state = WindowState{false, true, true, false, -7, 1 << 20, 0, 45, 3840, 2160};
    window_protocol::Reply silent;
    silent.error = WindowError::Refused;
    // Checks a reply that carries a state and a refused one that carries none; both must
    // round-trip with sequence 9.
    for (const auto& sent : {told, silent}) {
        std::string message = window_protocol::encodeReply(9, Operation::State, sent);
        uint32_t sequence = 0;
        auto received = window_protocol::decodeReply(message, Operation::State, &sequence);
        ASSERT_TRUE(received);
        EXPECT_EQ(sequence, 9u);
        EXPECT_EQ(received->error, sent.error);
        EXPECT_EQ(received->state, sent.state);
        // Every proper prefix, including the empty one, and the message with one extra byte must
        // fail to decode.
        for (size_t cut = 0; cut < message.size(); ++cut)
            EXPECT_FALSE(window_protocol::decodeReply(message.substr(0, cut), Operation::State, &sequence))
                << "cut to " << cut << " bytes";
        EXPECT_FALSE(window_protocol::decodeReply(message + '\0', Operation::State, &sequence));
    }
}

TEST(WindowsCore, AKilledProgramTakesItsWindowsWithIt) {
    auto child = std::make_unique<Child>(std::vector<std::string>{"core", "Doomed", "Doomed too"});
    auto window = awaitWindow("Doomed");
    ASSERT_TRUE(window);
    ASSERT_TRUE(awaitWindow("Doomed too"));
    int pid = child->pid();
    // Right after the kill, lookups must already miss both windows; there is no wait in between.
    child->kill();

    EXPECT_FALSE(findWindow("Doomed"));
    EXPECT_FALSE(findWindow("Doomed too"));
    EXPECT_FALSE(isListed("Doomed", pid));
    EXPECT_TRUE(recordsOf(pid).empty()) << "the look-up removes the records of a dead program";
    // The reference fetched before the kill still exists, but its window does not.
    EXPECT_EQ(sendCommand(*window, 1), WindowError::NotFound);
}

TEST(WindowsCore, AProgramDyingWhileAnsweringFailsTheSendAtOnce) {
    Child child({"core", "Fragile"});
    auto window = awaitWindow("Fragile");
    ASSERT_TRUE(window);
    // A hang would end in TimedOut after a minute, not in Failed.
    EXPECT_EQ(sendCommand(*window, 666, std::chrono::minutes(1)), WindowError::Failed);
    // A process killed by SIGKILL is reported as 128 + SIGKILL.
    EXPECT_EQ(child.awaitExit(), 128 + SIGKILL);
    EXPECT_EQ(sendCommand(*window, 1), WindowError::NotFound);
}

TEST(WindowsCore, ASlowWindowTimesOutAndTheNextRequestIsAnsweredAfresh) {
    Child child({"core", "Sluggish"});
    auto window = awaitWindow("Sluggish");
    ASSERT_TRUE(window);
    ASSERT_EQ(sendCommand(*window, 1), WindowError::None);  // a kept connection from here on
    // Id 777 sleeps for a minute, so the 100 ms limit expires first.
    EXPECT_EQ(sendCommand(*window, 777, std::chrono::milliseconds(100)), WindowError::TimedOut);
    // The next request must get its own answer, not the late one for 777.
    EXPECT_EQ(sendCommand(*window, 2), WindowError::None);
    EXPECT_EQ(controlText(*window, {0, 1}), "Sluggish on page 0");
    EXPECT_TRUE(logged("Sluggish command 2"));
}

TEST(WindowsCore, ConcurrentSendsToOneProgramAreServedSideBySide) {
    Child child({"core", "Busy"});
    auto window = awaitWindow("Busy");
    ASSERT_TRUE(window);
    // One send is held by a handler that takes a minute; others still go through.
    auto held = std::async(std::launch::async,
                           [&] { return sendCommand(*window, 777, std::chrono::seconds(3)); });
    // Waits until the slow handler has begun, so the sends below really overlap with it.
    ASSERT_TRUE(waitUntil([] { return logged("Busy slow"); }));
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(sendCommand(*window, 1000 + i), WindowError::None);
    // The 20 sends above finished while this one was still held.
    EXPECT_EQ(held.get(), WindowError::TimedOut);
    EXPECT_TRUE(logged("Busy command 1019"));
}

TEST(WindowsCore, AReusedProcessIdIsNotTakenForTheOldWindow) {
    Child child({"core", "Original"});
    auto window = awaitWindow("Original");
    ASSERT_TRUE(window);
    ASSERT_NE(window->processStart, 0u);
    WindowRef impostor = *window;
    // Changing only processStart or only serial must reach no window; the unchanged reference
    // still works afterwards.
    impostor.processStart += 1;
    EXPECT_EQ(sendCommand(impostor, 1), WindowError::NotFound);
    WindowRef otherSerial = *window;
    otherSerial.serial += 100;
    EXPECT_EQ(sendCommand(otherSerial, 1), WindowError::NotFound);
    EXPECT_EQ(sendCommand(*window, 1), WindowError::None);
}

TEST(WindowsCore, WindowsOfTheSameProcessAreServedOnTheCallingThread) {
    auto handler = std::make_shared<LocalWindow>();
    PublishedWindow published("Mine", handler);
    auto window = findWindow("Mine");
    ASSERT_TRUE(window);
    // The window belongs to this test process, so the send below is answered in-process.
    EXPECT_EQ(window->pid, ::getpid());

    // A handler that sends to its own window again does not wait for itself.
    handler->onCommand = [&](int id) {
        if (id == 1) {
            EXPECT_EQ(sendCommand(*window, 2, std::chrono::seconds(1)), WindowError::None);
        }
    };
    EXPECT_EQ(sendCommand(*window, 1), WindowError::None);
    // The nested send for 2 finished inside the handler for 1, so 1 is noted first.
    EXPECT_EQ(handler->commands, (std::vector<int>{1, 2}));
    // Every command ran on the test's own thread.
    for (auto thread : handler->threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST(WindowsCore, ATitleChangeIsFollowedAndAWithdrawnWindowIsGone) {
    auto published = std::make_unique<PublishedWindow>("Before", std::make_shared<LocalWindow>());
    ASSERT_TRUE(findWindow("Before"));
    published->setTitle("After 이후");
    EXPECT_EQ(published->title(), "After 이후");
    // After a rename the old title finds nothing, and the new title finds the same serial.
    EXPECT_FALSE(findWindow("Before"));
    auto window = findWindow("After 이후");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->serial, published->serial());
    published.reset();
    // Destroying the PublishedWindow withdraws it, so an old reference gets NotFound.
    EXPECT_FALSE(findWindow("After 이후"));
    EXPECT_EQ(sendCommand(*window, 1), WindowError::NotFound);
}

TEST(WindowsCore, OfSeveralWindowsWithOneTitleTheLastPublishedIsFound) {
    auto mine = std::make_unique<PublishedWindow>("Twin", std::make_shared<LocalWindow>());
    Child child({"core", "Twin"});
    // Waits until the child's window, published after mine, is the one found for "Twin".
    EXPECT_TRUE(waitUntil([&] {
        auto found = findWindow("Twin");
        return found && found->pid == child.pid();
    }));
    auto newer = std::make_unique<PublishedWindow>("Twin", std::make_shared<LocalWindow>());
    auto found = findWindow("Twin");
    ASSERT_TRUE(found);
    // The newest publication wins over both older ones.
    EXPECT_EQ(found->serial, newer->serial());
    newer.reset();
    found = findWindow("Twin");
    ASSERT_TRUE(found);
    // With the newest gone, the next newest is found: the child's, not mine, which was published
    // first.
    EXPECT_EQ(found->pid, child.pid());
}

TEST(WindowsClaim, OfProgramsStartingTogetherExactlyOneWins) {
    std::vector<std::unique_ptr<Child>> children;
    // All four start at once and race for one title; each prints its result as its first line.
    for (int i = 0; i < 4; ++i)
        children.push_back(std::make_unique<Child>(std::vector<std::string>{"claim", "교환기 및 부가 서비스 설정"}));
    int winners = 0;
    Child* winner = nullptr;
    for (auto& child : children) {
        auto answer = child->readLine();
        ASSERT_TRUE(answer);
        if (*answer == "won") {
            ++winners;
            winner = child.get();
        } else {
            EXPECT_EQ(*answer, "lost");
        }
    }
    ASSERT_EQ(winners, 1);
    // The claim is held by another process, so the test process loses too.
    EXPECT_FALSE(InstanceClaim::tryClaim("교환기 및 부가 서비스 설정"));

    // A winner that crashes gives the title up.
    winner->kill();
    EXPECT_TRUE(InstanceClaim::tryClaim("교환기 및 부가 서비스 설정"));
}

TEST(WindowsClaim, AClaimIsHeldWhileItsObjectLives) {
    auto claim = InstanceClaim::tryClaim("Lumitra Firmware Upgrade");
    ASSERT_TRUE(claim);
    // A second claim of a held title fails; a different title is free.
    EXPECT_FALSE(InstanceClaim::tryClaim("Lumitra Firmware Upgrade"));
    EXPECT_TRUE(InstanceClaim::tryClaim("Lumitra 관리자"));
    // A 400-character title claims like a short one and is told apart from the same title with one
    // more character.
    std::string longTitle(400, 'x');
    auto longClaim = InstanceClaim::tryClaim(longTitle);
    EXPECT_TRUE(longClaim);
    EXPECT_FALSE(InstanceClaim::tryClaim(longTitle));
    EXPECT_TRUE(InstanceClaim::tryClaim(longTitle + "y"));
    // Destroying the claim object releases the title at once.
    claim.reset();
    EXPECT_TRUE(InstanceClaim::tryClaim("Lumitra Firmware Upgrade"));
}

TEST(WindowsAccess, AnotherUserIsTurnedAway) {
    // Changing to another user needs root; without it the test is skipped.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    Child publisher({"core", "Private"});
    auto window = awaitWindow("Private");
    ASSERT_TRUE(window);
    Child stranger({"raw-as-nobody", std::to_string(window->pid), std::to_string(window->serial),
                    std::to_string(window->processStart), "4321"});
    // The publisher closes the stranger's connection without answering, and its command is never
    // run.
    EXPECT_EQ(stranger.readLine(), "closed");
    EXPECT_EQ(stranger.awaitExit(), 0);
    EXPECT_FALSE(logged("Private command 4321"));
    // After turning the stranger away, the publisher still serves its own user.
    EXPECT_EQ(sendCommand(*window, 4322), WindowError::None);
    EXPECT_TRUE(logged("Private command 4322"));
}

TEST(WindowsAccess, MalformedRequestsCloseTheirConnectionOnly) {
    Child child({"core", "Sturdy"});
    auto window = awaitWindow("Sturdy");
    ASSERT_TRUE(window);

    window_protocol::Request valid;
    valid.serial = window->serial;
    valid.processStart = window->processStart;
    valid.id = 42;
    std::string good = window_protocol::encodeRequest(7, valid);
    std::string unknownOperation = good;
    // Sets byte 4 of the encoded request to 99; the publisher must reject the request.
    unknownOperation[4] = 99;
    std::string overlongText = good;
    overlongText[good.size() - 4] = '\x7f';  // the value text claims more bytes than follow
    std::string trailing = good + "extra";
    // One byte more than the largest message the protocol allows.
    std::string oversized(window_protocol::kMaxMessage + 1, 'x');

    for (const std::string& bad : {std::string(), std::string("abc"), good.substr(0, good.size() - 1),
                                   unknownOperation, overlongText, trailing, oversized}) {
        RawConnection connection(window->pid);
        ASSERT_TRUE(connection.connected());
        connection.send(bad);
        // An empty string means the publisher closed this connection; nullopt would mean it
        // neither answered nor closed within kPatience.
        EXPECT_EQ(connection.receive(), std::string()) << "a bad request of " << bad.size() << " bytes";
    }

    // After seven bad connections the same child still answers a good request on a new connection,
    // echoing sequence 7.
    RawConnection connection(window->pid);
    connection.send(good);
    auto reply = connection.receive();
    ASSERT_TRUE(reply && !reply->empty());
    uint32_t sequence = 0;
    auto decoded = window_protocol::decodeReply(*reply, window_protocol::Operation::Command, &sequence);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(sequence, 7u);
    EXPECT_EQ(decoded->error, WindowError::None);
    // The ordinary send path still works, and both commands are logged.
    EXPECT_EQ(sendCommand(*window, 43), WindowError::None);
    EXPECT_TRUE(logged("Sturdy command 42"));
    EXPECT_TRUE(logged("Sturdy command 43"));
}
