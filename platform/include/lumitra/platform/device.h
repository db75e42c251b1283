#pragma once
// Devices: "\\.\NAME" opens a device. The terminal's virtual modem devices are
// served by a stand-in process on an abstract Unix socket named
// "lumitra-<environment tag>-dev-<NAME in upper case>" (SOCK_SEQPACKET, one
// message a packet). Client and server each check that the other runs as the
// same user. Serial ports ("\\.\COMn") are opened through serial.h, not here.
//
// Principles of operation. A client opens a device, sends controls
// (DeviceIoControl: a code and input bytes, answered by a 32-bit result) and
// waits alertably for the events the server queues to it. An event names one
// of the client's routines, by the number the client handed the server in a
// control (the stand-in for the address of a user-mode routine to which a
// driver queues asynchronous procedure calls), and carries the routine's
// argument bytes. Events run only inside an alertable wait, in the waiting
// thread, one at a time and in the order the server queued them; events that
// arrive while the client waits for a control's answer are kept for the next
// alertable wait. Controls may be sent from any thread, also from a routine
// while it runs.
//
// The server side (DeviceHost) serves any number of device names from the one
// thread that runs it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lumitra/platform/time.h"

namespace lumitra::platform {

class Environment;

enum class DeviceError {
    None,
    BadName,       // not "\\.\NAME", or NAME is not a plain device name
    NotFound,      // nobody serves that device in this environment
    AccessDenied,  // the other side runs as another user
    InUse,         // another process already serves that device name
    TimedOut,      // the server did not answer a control in time
    Closed,        // the device was closed (the server went away)
    Failed,        // any other system failure
};
const char* toString(DeviceError error);

// "\\.\sqbxmodm" -> "SQBXMODM". Nothing for a path that is not a device path
// or names no plain device (1 to 64 letters, digits, '_' and '-').
std::optional<std::string> deviceNameOf(std::string_view path);

// The abstract socket name (without the leading zero byte) of a device name.
std::string deviceSocketName(const Environment& environment, std::string_view deviceName);

// A routine the server can queue events to; it receives the event's argument.
using DeviceRoutine = std::function<void(std::span<const uint8_t> argument)>;

// The answer to a control: the server's 32-bit result when error is None.
struct ControlResult {
    DeviceError error = DeviceError::None;
    uint32_t value = 0;
    // DeviceIoControl's success: answered, with a nonzero result.
    bool succeeded() const { return error == DeviceError::None && value != 0; }
};

inline constexpr Milliseconds kDefaultControlTimeout{5000};
// Bytes of a control's input or an event's argument, at most.
inline constexpr size_t kMaxDevicePayload = 4096;

// Why an alertable wait ended.
enum class WaitEnd {
    TimedOut,  // the time given passed
    Stopped,   // stopWaiting() was called
    Closed,    // the device closed; every event queued before was delivered
};

class Device {
public:
    // CreateFile on "\\.\NAME": connects to the device's server in the given
    // (default: this process's) environment.
    static std::unique_ptr<Device> open(std::string_view path, DeviceError* error = nullptr);
    static std::unique_ptr<Device> open(std::string_view path, const Environment& environment,
                                        DeviceError* error = nullptr);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const std::string& name() const;

    // Makes a routine known to this device handle and returns its number
    // (never 0), which a control hands to the server.
    uint32_t addRoutine(DeviceRoutine routine);

    // DeviceIoControl: sends the control and waits for its answer, at most
    // `timeout`. Never runs routines.
    ControlResult ioControl(uint32_t code, std::span<const uint8_t> input = {},
                            Milliseconds timeout = kDefaultControlTimeout);

    // SleepEx(timeout, TRUE): runs the routines of queued events in this
    // thread until the time passes, the wait is stopped or the device closes.
    WaitEnd waitAlertable(Milliseconds timeout);
    // SleepEx(INFINITE, TRUE): the same without a time limit; it still ends
    // when the device closes or the wait is stopped.
    WaitEnd waitAlertable();

    // Ends the current alertable wait once the running routine has returned,
    // or the next one at once when nobody waits. Callable from any thread and
    // from a routine.
    void stopWaiting();

    // Whether the server has closed the device.
    bool closed() const;

private:
    struct State;
    explicit Device(std::unique_ptr<State> state);
    WaitEnd waitUntil(Deadline deadline);
    std::unique_ptr<State> state_;
};

// ---- The server side: the stand-in for a driver -----------------------------

class DeviceHost {
public:
    using ConnectionId = uint64_t;

    // A control sent by a client.
    struct Request {
        std::string device;       // the device name the client opened ("SQBXMODM")
        ConnectionId connection;  // the client's open handle
        uint32_t code;
        std::span<const uint8_t> input;
    };

    // What the host does with its clients' controls. Runs in the host's thread.
    class Handler {
    public:
        virtual ~Handler() = default;
        // The result answered to the client (DeviceIoControl's result).
        virtual uint32_t control(const Request& request) = 0;
        // The client closed its handle or died.
        virtual void disconnected(ConnectionId connection) { (void)connection; }
    };

    explicit DeviceHost(Handler& handler);
    DeviceHost(Handler& handler, const Environment& environment);
    ~DeviceHost();
    DeviceHost(const DeviceHost&) = delete;
    DeviceHost& operator=(const DeviceHost&) = delete;

    // Starts serving a device name ("SQBXMODM" or "\\.\SQBXMODM"). InUse when
    // another process serves it already.
    DeviceError serve(std::string_view deviceName);

    // Queues an event to a routine of a connected client; it runs when the
    // client next waits alertably. False when the client has gone. Call it
    // from the host's thread (for example from Handler::control) or through
    // post().
    bool queueEvent(ConnectionId connection, uint32_t routine, std::span<const uint8_t> argument);

    // Runs a function in the host's thread during run(); callable from any
    // thread.
    void post(std::function<void()> work);

    // Accepts clients and answers their controls until `timeout` passes or
    // stop() is called.
    void run(Milliseconds timeout);
    // The same without a time limit: until stop().
    void run();
    // Ends run(). Callable from any thread and from a signal handler.
    void stop();

private:
    struct State;
    void runUntil(Deadline deadline);
    std::unique_ptr<State> state_;
};

} // namespace lumitra::platform
