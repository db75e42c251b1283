// DDE execute transactions between a client and a server on real sockets.

#include "lumitra/platform/dde.h"
#include "lumitra/platform/environment.h"

#include "lumitra/testsupport/temporary_root.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace lumitra::platform;
using namespace std::chrono_literals;

namespace {

fs::path freshRoot() {
    // A static counter gives each call its own folder, so tests never share services or sockets.
    static int count = 0;
    fs::path root = lumitra::testsupport::temporaryRoot() / ("dde-" + std::to_string(++count));
    fs::create_directories(root);
    return root;
}

// Records what it is sent and answers with a chosen acknowledgement; can be
// made to hold every execute until released.
class RecordingHandler : public DdeServer::Handler {
public:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> topics;
    std::vector<std::vector<uint8_t>> executes;
    int disconnects = 0;
    DdeAck answer = DdeAck::Processed;
    std::string refusedTopic = "NOPE";
    bool hold = false;

    bool acceptTopic(std::string_view, std::string_view topic) override {
        std::lock_guard lock(mutex);
        topics.emplace_back(topic);
        return topic != refusedTopic;
    }
    DdeAck execute(const DdeServer::ExecuteRequest& request) override {
        std::unique_lock lock(mutex);
        executes.emplace_back(request.data.begin(), request.data.end());
        changed.notify_all();
        // It records and notifies before blocking, so a waiter sees the execute arrive even while
        // hold keeps it from answering.
        changed.wait(lock, [&] { return !hold; });
        return answer;
    }
    void disconnected(DdeServer::ConversationId) override {
        std::lock_guard lock(mutex);
        ++disconnects;
        changed.notify_all();
    }
    void holdExecutes() {
        std::lock_guard lock(mutex);
        hold = true;
    }
    void release() {
        std::lock_guard lock(mutex);
        hold = false;
        changed.notify_all();
    }
    bool awaitDisconnects(int count) {
        std::unique_lock lock(mutex);
        // Gives up after 20 s and returns false rather than hanging the test.
        return changed.wait_for(lock, 20s, [&] { return disconnects >= count; });
    }
};

// A server of one service running on its own thread for the test's length.
class RunningServer {
public:
    RunningServer(RecordingHandler& handler, const Environment& environment, std::string_view service)
        : server_(handler, environment) {
        // The result is kept for the test to assert, and the loop thread starts after
        // registration.
        registered = server_.registerService(service);
        thread_ = std::thread([this] { server_.run(); });
    }
    ~RunningServer() {
        // stop must come before join, or run would never return and the join would block.
        server_.stop();
        thread_.join();
    }
    DdeError registered;

private:
    DdeServer server_;
    std::thread thread_;
};

class Dde : public ::testing::Test {
protected:
    Environment environment{freshRoot()};
    RecordingHandler handler;
};

TEST_F(Dde, ExecuteSendsTheCommandWithItsTerminatingZeroAndReturnsTheAcknowledgement) {
    RunningServer server(handler, environment, "PROGMAN");
    ASSERT_EQ(server.registered, DdeError::None);
    DdeInstance instance(environment);
    DdeError error = DdeError::Failed;
    // Connecting as "progman" reaches the service registered as "PROGMAN", and the conversation
    // reports the registered spelling.
    auto conversation = instance.connect("progman", "PROGMAN", &error);
    ASSERT_TRUE(conversation) << toString(error);
    EXPECT_EQ(conversation->service(), "PROGMAN");

    DdeExecuteResult first = conversation->executeCommand("[ShowGroup(Main,1)]", 5000ms);
    EXPECT_TRUE(first.processed());
    {
        std::lock_guard lock(handler.mutex);
        handler.answer = DdeAck::NotProcessed;
    }
    DdeExecuteResult second = conversation->executeCommand("[Bad]", 5000ms);
    EXPECT_EQ(second.error, DdeError::None);
    EXPECT_EQ(second.ack, DdeAck::NotProcessed);
    EXPECT_FALSE(second.processed());

    std::lock_guard lock(handler.mutex);
    ASSERT_EQ(handler.executes.size(), 2u);
    std::string sent(handler.executes[0].begin(), handler.executes[0].end());
    // The handler receives the command text plus one terminating zero byte.
    EXPECT_EQ(sent, std::string("[ShowGroup(Main,1)]") + '\0');
    EXPECT_EQ(handler.topics, std::vector<std::string>{"PROGMAN"});
}

TEST_F(Dde, ConnectingToAServiceNobodyServesFailsAtOnce) {
    DdeInstance instance(environment);
    DdeError error = DdeError::None;
    // The 60 s timeout is never used: a service with no server is reported as not running
    // immediately.
    EXPECT_FALSE(instance.connect("PROGMAN", "PROGMAN", &error, 60000ms));
    EXPECT_EQ(error, DdeError::NotRunning);
}

TEST_F(Dde, ServicesOfAnotherEnvironmentAreNotReached) {
    Environment other{freshRoot()};
    RunningServer server(handler, other, "PROGMAN");
    ASSERT_EQ(server.registered, DdeError::None);
    DdeError error = DdeError::None;
    // A server registered under another root is invisible, so each test's fresh environment
    // isolates it.
    EXPECT_FALSE(DdeInstance(environment).connect("PROGMAN", "PROGMAN", &error));
    EXPECT_EQ(error, DdeError::NotRunning);
}

TEST_F(Dde, ARefusedTopicEstablishesNoConversation) {
    RunningServer server(handler, environment, "PROGMAN");
    DdeError error = DdeError::None;
    EXPECT_FALSE(DdeInstance(environment).connect("PROGMAN", "NOPE", &error));
    EXPECT_EQ(error, DdeError::Refused);
}

TEST_F(Dde, AServerThatDoesNotAnswerEndsTheTransactionAtItsTimeOut) {
    RunningServer server(handler, environment, "PROGMAN");
    auto conversation = DdeInstance(environment).connect("PROGMAN", "PROGMAN");
    ASSERT_TRUE(conversation);
    handler.holdExecutes();
    // The handler holds the execute past the 100 ms timeout; release comes after, so the server
    // thread can finish and the destructor can join.
    DdeExecuteResult result = conversation->executeCommand("[ExitProgman(1)]", 100ms);
    handler.release();
    EXPECT_EQ(result.error, DdeError::TimedOut);
    // The late answer is never taken for a later transaction's.
    EXPECT_TRUE(conversation->closed());
    EXPECT_EQ(conversation->executeCommand("[ExitProgman(0)]", 5000ms).error, DdeError::Closed);
}

TEST_F(Dde, AServerThatDoesNotAcceptEndsTheConnectAtItsTimeOut) {
    // Registered, but its loop never runs: the socket exists, nobody answers.
    DdeServer silent(handler, environment);
    ASSERT_EQ(silent.registerService("PROGMAN"), DdeError::None);
    DdeError error = DdeError::None;
    EXPECT_FALSE(DdeInstance(environment).connect("PROGMAN", "PROGMAN", &error, 100ms));
    EXPECT_EQ(error, DdeError::TimedOut);
}

TEST_F(Dde, AServerThatGoesAwayClosesTheConversation) {
    std::unique_ptr<DdeConversation> conversation;
    {
        RunningServer server(handler, environment, "PROGMAN");
        conversation = DdeInstance(environment).connect("PROGMAN", "PROGMAN");
        ASSERT_TRUE(conversation);
    }
    // The server was stopped at the end of the block; the call returns Closed rather than waiting
    // out 60 s.
    EXPECT_EQ(conversation->executeCommand("[ExitProgman(1)]", 60000ms).error, DdeError::Closed);
}

TEST_F(Dde, DisconnectingIsSeenByTheServer) {
    RunningServer server(handler, environment, "PROGMAN");
    {
        auto conversation = DdeInstance(environment).connect("PROGMAN", "PROGMAN");
        ASSERT_TRUE(conversation);
        EXPECT_TRUE(conversation->executeCommand("[A]", 5000ms).processed());
    }
    // The disconnect reaches the server asynchronously after the conversation is destroyed, so the
    // test waits for it.
    EXPECT_TRUE(handler.awaitDisconnects(1));
}

TEST_F(Dde, OneServiceHasOneServer) {
    RunningServer first(handler, environment, "PROGMAN");
    RecordingHandler otherHandler;
    DdeServer second(otherHandler, environment);
    // Names are compared case-insensitively: "progman" collides with "PROGMAN", while a different
    // name registers on the same server.
    EXPECT_EQ(second.registerService("progman"), DdeError::InUse);
    EXPECT_EQ(second.registerService("OTHER"), DdeError::None);
}

TEST_F(Dde, BadNamesAndOversizedDataAreRefused) {
    DdeInstance instance(environment);
    DdeError error = DdeError::None;
    // The explicit length 3 keeps the embedded NUL in the last name; empty, space, path and NUL
    // names are all refused.
    for (std::string_view service : std::vector<std::string_view>{"", "PROG MAN", "../x", std::string_view("A\0B", 3)}) {
        EXPECT_FALSE(instance.connect(service, "PROGMAN", &error));
        EXPECT_EQ(error, DdeError::BadName) << service;
    }
    EXPECT_FALSE(instance.connect("PROGMAN", "", &error));
    EXPECT_EQ(error, DdeError::BadName);
    EXPECT_FALSE(instance.connect("PROGMAN", "a\nb", &error));
    EXPECT_EQ(error, DdeError::BadName);
    EXPECT_EQ(DdeServer(handler, environment).registerService("a/b"), DdeError::BadName);

    RunningServer server(handler, environment, "PROGMAN");
    auto conversation = instance.connect("PROGMAN", "PROGMAN");
    ASSERT_TRUE(conversation);
    // The limit is inclusive: one byte over is refused before sending, and exactly kMaxDdeData is
    // delivered and processed.
    std::vector<uint8_t> huge(kMaxDdeData + 1, 'x');
    EXPECT_EQ(conversation->execute(huge, 5000ms).error, DdeError::TooLarge);
    std::vector<uint8_t> largest(kMaxDdeData, 'x');
    EXPECT_TRUE(conversation->execute(largest, 5000ms).processed());
}

} // namespace
