#pragma once
// Dynamic Data Exchange, as far as programs use it to drive a shell: a client
// connects to a service and topic by name and sends execute transactions
// (command strings); a server (a stand-in for the shell) registers a service
// name and answers them.
//
// Principles of operation. A service is an abstract Unix socket named
// "lumitra-<environment tag>-dde-<SERVICE in upper case>" (SOCK_SEQPACKET, one
// message a packet), so a name compares case-insensitively as DDE string
// handles do. Client and server each check that the other runs as the same
// user. A service that nobody serves makes the connect fail at once; a server
// that takes too long makes the connect or the transaction end at its
// time-out, and the conversation is closed then (a late answer is never taken
// for a later transaction's). Every wait has a deadline.
//
// The client side mirrors the calls a program makes: initialise an instance
// (DdeInstance), connect to a service and topic (DdeInstance::connect), issue
// synchronous execute transactions (DdeConversation::execute), disconnect
// (destroying the conversation) and release the instance (destroying it).
// String and data handles have no counterpart: names and data are passed as
// they are.
//
// The server side (DdeServer) serves any number of service names from the one
// thread that runs it; its handler sees each conversation's topic and each
// execute's data, and answers with an acknowledgement.

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace lumitra::platform {

class Environment;

enum class DdeError {
    None,
    BadName,       // not a service or topic name (1 to 64 letters, digits, '_', '-'
                   // for a service; 1 to 255 bytes without control characters for a topic)
    NotRunning,    // no server of that service in this environment
    AccessDenied,  // the other side runs as another user
    Refused,       // the server does not take that topic
    InUse,         // another process already serves that service name
    TimedOut,      // the server did not answer in time
    Closed,        // the conversation was closed (the server went away)
    TooLarge,      // the data exceeds kMaxDdeData
    Failed,        // any other system failure
};
const char* toString(DdeError error);

// How a server acknowledged an execute transaction.
enum class DdeAck : uint32_t {
    Processed = 1,     // DDE_FACK: the command was carried out
    NotProcessed = 2,  // DDE_FNOTPROCESSED: refused or failed
    Busy = 3,          // DDE_FBUSY
};
const char* toString(DdeAck ack);

using DdeMilliseconds = std::chrono::milliseconds;
inline constexpr DdeMilliseconds kDefaultDdeConnectTimeout{2000};
// Bytes of one execute's data, at most.
inline constexpr size_t kMaxDdeData = 60000;

// The abstract socket name (without the leading zero byte) of a service, or
// an empty text for a name that is not a service name.
std::string ddeServiceSocketName(const Environment& environment, std::string_view service);

// The outcome of one execute transaction.
struct DdeExecuteResult {
    DdeError error = DdeError::None;
    DdeAck ack = DdeAck::NotProcessed;  // meaningful when error is None
    bool processed() const { return error == DdeError::None && ack == DdeAck::Processed; }
};

// One conversation; destroying it disconnects. Used from one thread at a
// time, as transactions on it are synchronous.
class DdeConversation {
public:
    ~DdeConversation();
    DdeConversation(const DdeConversation&) = delete;
    DdeConversation& operator=(const DdeConversation&) = delete;

    const std::string& service() const;
    const std::string& topic() const;

    // XTYP_EXECUTE, synchronous: sends the data and waits for the server's
    // acknowledgement, at most `timeout`. After a time-out or a closed
    // conversation, every later transaction fails with Closed.
    DdeExecuteResult execute(std::span<const uint8_t> data, DdeMilliseconds timeout);
    // The command text with its terminating zero, as command strings are sent.
    DdeExecuteResult executeCommand(std::string_view command, DdeMilliseconds timeout);

    bool closed() const;

private:
    friend class DdeInstance;
    struct State;
    explicit DdeConversation(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// A client instance: what DdeInitialize gives and DdeUninitialize releases.
class DdeInstance {
public:
    // An instance in this process's (or the given) environment.
    DdeInstance();
    explicit DdeInstance(const Environment& environment);
    ~DdeInstance();
    DdeInstance(const DdeInstance&) = delete;
    DdeInstance& operator=(const DdeInstance&) = delete;

    // DdeConnect: nothing when no conversation was established (error says
    // why). A service nobody serves fails at once; a server that does not
    // answer fails at the time-out.
    std::unique_ptr<DdeConversation> connect(std::string_view service, std::string_view topic,
                                             DdeError* error = nullptr,
                                             DdeMilliseconds timeout = kDefaultDdeConnectTimeout);

private:
    std::string socketPrefix_;
};

// ---- The server side: a stand-in for a DDE server ---------------------------

class DdeServer {
public:
    using ConversationId = uint64_t;

    struct ExecuteRequest {
        std::string service;  // as registered, in upper case
        std::string topic;    // as the client named it
        ConversationId conversation;
        std::span<const uint8_t> data;
    };

    // What the server does with its conversations. Runs in the server's thread.
    class Handler {
    public:
        virtual ~Handler() = default;
        // Whether a conversation on that topic is accepted (XTYP_CONNECT).
        virtual bool acceptTopic(std::string_view service, std::string_view topic) {
            (void)service;
            (void)topic;
            return true;
        }
        virtual DdeAck execute(const ExecuteRequest& request) = 0;
        // The client disconnected or died.
        virtual void disconnected(ConversationId conversation) { (void)conversation; }
    };

    explicit DdeServer(Handler& handler);
    DdeServer(Handler& handler, const Environment& environment);
    ~DdeServer();
    DdeServer(const DdeServer&) = delete;
    DdeServer& operator=(const DdeServer&) = delete;

    // DdeNameService: starts serving a service name. InUse when another
    // process serves it already.
    DdeError registerService(std::string_view service);

    // Accepts conversations and answers their transactions until `timeout`
    // passes or stop() is called.
    void run(DdeMilliseconds timeout);
    // The same without a time limit: until stop().
    void run();
    // Ends run(). Callable from any thread and from a signal handler.
    void stop();

private:
    struct State;
    void runUntil(std::chrono::steady_clock::time_point deadline);
    std::unique_ptr<State> state_;
};

} // namespace lumitra::platform
