#pragma once
// Published windows: every top-level window a program creates is published
// under its exact title while it exists, shown or hidden, so that other
// programs (and lumienv) can find it by title and drive it like a person:
// send a command id (a click of that control), read or set a control, list
// its controls, ask how it stands on the screen, activate it or close it.
//
// Each publishing process serves its windows on one abstract Unix socket named
// after the environment and the process; each window has a record file in
// run/windows/ with its title. Only the same user is answered. A program that
// dies takes its windows with it: records of dead processes are ignored and
// removed by the next look-up.
//
// Requests are served on a thread of the publishing process, never on the
// caller's: a handler runs while the sender waits (a send is synchronous), and
// several requests to one process may be served at once (a command that opens
// a modal message box must not keep a second sender from answering it).
// Requests on a window of the calling process itself are handled directly on
// the calling thread.
//
// This core needs no Qt; the Qt glue (lumitra/platform/qt) publishes widgets.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumitra/platform/time.h"

namespace lumitra::platform {

// Button ids of message boxes and dialogs.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
// The id of a message box's text.
inline constexpr int kIdMessageText = 0xFFFF;

// One control of a published window, as `lumienv controls` lists it.
struct ControlInfo {
    int page = 0;          // 0 outside pages, else 1-based page of a property sheet
    int id = 0;
    std::string kind;      // "button", "check", "radio", "edit", "static", "combo",
                           // "list", "slider", "progress", "tabs", "sheet", "group", "image", "custom"
    std::string text;
    bool enabled = true;
    bool checked = false;
    bool visible = true;   // the control's own visibility, on its page and in its window
    int value = 0;         // check state (0, 1, 2), 0-based selection of a combo, list,
                           // tabs or sheet (-1 for none), position of a slider or progress
};

// A control address: page 0 means "outside pages, then the current page, then
// the first page that has it".
struct ControlAddress {
    int page = 0;
    int id = 0;
    // "1005" or "2:1005" (page 2, id 1005); ids decimal or "0x" hexadecimal,
    // 0 to 0xFFFF. Nothing for bad text.
    static std::optional<ControlAddress> parse(std::string_view text);
};

// How a window stands on the screen, as a person would see it. Scripts and
// tests read it to tell whether a program shows a window, where, and whether
// it stays above the others; nothing in a window's controls tells that.
struct WindowState {
    bool visible = false;
    bool topmost = false;    // stays above windows that are not top-most
    bool active = false;     // the window that has the keyboard (on the off-screen
                             // platform, each program has one of its own)
    bool minimized = false;
    // Where the program placed the window, inside its frame, in screen
    // pixels; kept while the window is hidden.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // The screen the window is on.
    int screenWidth = 0;
    int screenHeight = 0;

    bool operator==(const WindowState&) const = default;
};
// "visible=1 topmost=1 active=0 x=630 y=20 width=150 height=45 screen=800x600
// minimized=0", as `lumienv state` prints it.
std::string toString(const WindowState& state);

struct WindowRef {
    int pid = 0;
    uint32_t serial = 0;        // the window's number inside its process
    uint64_t processStart = 0;  // start time of the process, so that a reused pid is not
                                // taken for it (0: not checked)
    std::string title;          // the title it had when it was looked up
};

enum class WindowError {
    None,
    NotFound,      // no window with that title, or it died
    NoControl,     // the window has no such control
    Refused,       // the control cannot take that (disabled, wrong kind, bad value),
                   // or the window does not tell its state
    TimedOut,      // the window's program did not answer in time
    Failed,        // the connection broke (the program died while answering)
};
const char* toString(WindowError error);

// What a window does with the requests made of it. Implementations run the
// request to completion before returning (a send is synchronous). They are
// called on a serving thread of the publishing process (or on the caller's
// thread for a request from the same process), possibly several at once, so
// they hand the work to the thread that owns the window where needed.
class WindowHandler {
public:
    virtual ~WindowHandler() = default;
    // A command id, as a click of that control or a WM_COMMAND.
    virtual WindowError command(int id) = 0;
    // The same command, queued: returns once it is queued.
    virtual WindowError post(int id) { return command(id); }
    // Nothing when there is no such control.
    virtual std::optional<std::string> controlText(const ControlAddress& address) = 0;
    // As a person would: an edit's text, "1"/"0" for a check box or radio
    // button, a 0-based index for a combo, list, tabs or sheet, a position for
    // a slider.
    virtual WindowError setControl(const ControlAddress& address, std::string_view value) = 0;
    virtual std::vector<ControlInfo> controls() = 0;
    // Nothing for a window that does not tell (the sender gets Refused).
    virtual std::optional<WindowState> state() { return std::nullopt; }
    virtual void activate() = 0;
    virtual void close() = 0;
};

// A window published by this process. Destroying it withdraws the record.
// The title and handler may be changed from any thread.
class PublishedWindow {
public:
    PublishedWindow(std::string title, std::shared_ptr<WindowHandler> handler);
    ~PublishedWindow();
    PublishedWindow(const PublishedWindow&) = delete;
    PublishedWindow& operator=(const PublishedWindow&) = delete;

    void setTitle(std::string title);
    std::string title() const;
    uint32_t serial() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// An atomic single-instance claim of a title, held while this object lives
// (or the process runs). Two processes starting at once cannot both get it;
// a process that dies gives it up.
class InstanceClaim {
public:
    // Nothing when the title is already claimed, here or by another process.
    static std::unique_ptr<InstanceClaim> tryClaim(std::string_view title);
    ~InstanceClaim();
    InstanceClaim(const InstanceClaim&) = delete;
    InstanceClaim& operator=(const InstanceClaim&) = delete;

private:
    explicit InstanceClaim(int fd);
    int fd_;
};

inline constexpr Milliseconds kDefaultSendTimeout{30000};

// Looks windows up and drives them. Works on any process's windows,
// including this process's own (handled in-process, without the socket).
// findWindow matches the title exactly, byte for byte (FindWindow); of several
// windows with that title it gives the one published (or retitled) last.
std::optional<WindowRef> findWindow(std::string_view title);
// Every live window, the most recently published first.
std::vector<WindowRef> listWindows();

// SendMessage(WM_COMMAND, id): waits until the handler has run.
WindowError sendCommand(const WindowRef& window, int id, Milliseconds timeout = kDefaultSendTimeout);
// PostMessage(WM_COMMAND, id): returns once the window has queued it.
WindowError postCommand(const WindowRef& window, int id, Milliseconds timeout = kDefaultSendTimeout);
std::optional<std::string> controlText(const WindowRef& window, const ControlAddress& address,
                                       WindowError* error = nullptr,
                                       Milliseconds timeout = kDefaultSendTimeout);
WindowError setControl(const WindowRef& window, const ControlAddress& address, std::string_view value,
                       Milliseconds timeout = kDefaultSendTimeout);
std::optional<std::vector<ControlInfo>> listControls(const WindowRef& window, WindowError* error = nullptr,
                                                     Milliseconds timeout = kDefaultSendTimeout);
// Refused when the window does not tell its state.
std::optional<WindowState> windowState(const WindowRef& window, WindowError* error = nullptr,
                                       Milliseconds timeout = kDefaultSendTimeout);
WindowError activateWindow(const WindowRef& window, Milliseconds timeout = kDefaultSendTimeout);
WindowError closeWindow(const WindowRef& window, Milliseconds timeout = kDefaultSendTimeout);

} // namespace lumitra::platform
