// Published windows: looking them up by title and driving them, here or in
// another process of the same user.

#include "lumitra/platform/windows.h"

#include "window_client.h"
#include "window_protocol.h"
#include "window_records.h"
#include "window_server.h"

#include <unistd.h>

#include <charconv>
#include <mutex>
#include <string>

namespace lumitra::platform {

namespace {

using window_protocol::Operation;
using window_protocol::Reply;
using window_protocol::Request;

// Control ids are 16-bit, as in a dialog template.
constexpr int kMaxControlId = 0xFFFF;

// Decimal, or hexadecimal with "0x".
std::optional<int> parseId(std::string_view text) {
    // For example, "0x1F" switches to base 16 and yields 31. "0x" alone is not longer than 2
    // characters, so it stays base 10, stops at 'x', and is rejected.
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars accepts a leading '-', so negatives are refused here. The accepted range is 0 to
    // 65535, and empty text is refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > kMaxControlId)
        return std::nullopt;
    return value;
}

WindowRef refOf(const window_records::Record& record) {
    return WindowRef{record.pid, record.serial, record.processStart, record.title};
}

Reply notFound() {
    Reply reply;
    reply.error = WindowError::NotFound;
    return reply;
}

// A window of this process is served on the calling thread: a thread that
// owns the window must not wait for a server thread that waits for it.
Reply performHere(const Request& request) {
    if (request.processStart != 0 && request.processStart != window_records::ownStartTime())
        return notFound();
    auto handler = window_server::handlerFor(request.serial);
    if (!handler)
        return notFound();
    return window_protocol::serve(*handler, request);
}

Reply perform(const WindowRef& window, Request request, Milliseconds timeout) {
    // Every operation is addressed by both the serial and the publisher's start time taken from
    // the ref.
    request.serial = window.serial;
    request.processStart = window.processStart;
    // A ref with no valid pid, such as a default one, fails without contacting anyone.
    if (window.pid <= 0)
        return notFound();
    // A request to this same process never goes through the socket.
    if (window.pid == static_cast<int>(::getpid()))
        return performHere(request);
    // The deadline is computed once from the timeout and covers the whole exchange.
    return window_client::exchange(window.pid, request, deadlineAfter(timeout));
}

Request requestOf(Operation operation, int page = 0, int id = 0, std::string_view value = {}) {
    Request request;
    request.operation = operation;
    request.page = page;
    request.id = id;
    request.value = std::string(value);
    return request;
}

} // namespace

const char* toString(WindowError error) {
    switch (error) {
    case WindowError::None: return "none";
    case WindowError::NotFound: return "window not found";
    case WindowError::NoControl: return "no such control";
    case WindowError::Refused: return "refused";
    case WindowError::TimedOut: return "timed out";
    case WindowError::Failed: return "failed";
    }
    // Reached only for a value outside the listed enumerators.
    return "unknown";
}

std::string toString(const WindowState& state) {
    // Produces, for example, "visible=1 topmost=0 active=1 x=10 y=20 width=300 height=200
    // screen=1024x768 minimized=0".
    auto flag = [](bool on) { return on ? "1" : "0"; };
    return std::string("visible=") + flag(state.visible) + " topmost=" + flag(state.topmost) +
           " active=" + flag(state.active) + " x=" + std::to_string(state.x) + " y=" + std::to_string(state.y) +
           " width=" + std::to_string(state.width) + " height=" + std::to_string(state.height) +
           " screen=" + std::to_string(state.screenWidth) + "x" + std::to_string(state.screenHeight) +
           " minimized=" + flag(state.minimized);
}

std::optional<ControlAddress> ControlAddress::parse(std::string_view text) {
    ControlAddress address;
    // "2:0x10" gives page 2 and id 16; "5" leaves the page at its default and gives id 5; ":5"
    // fails because the empty page does not parse.
    if (size_t colon = text.find(':'); colon != std::string_view::npos) {
        auto page = parseId(text.substr(0, colon));
        if (!page)
            return std::nullopt;
        address.page = *page;
        text.remove_prefix(colon + 1);
    }
    auto id = parseId(text);
    if (!id)
        return std::nullopt;
    address.id = *id;
    return address;
}

struct PublishedWindow::State {
    mutable std::mutex mutex;
    std::string title;
    uint32_t serial = 0;
};

PublishedWindow::PublishedWindow(std::string title, std::shared_ptr<WindowHandler> handler)
    : state_(std::make_unique<State>()) {
    state_->title = std::move(title);
    // The handler is registered before the record is written, so a window found by its record
    // already has a serial that can be served.
    state_->serial = window_server::add(std::move(handler));
    window_records::writeRecord(state_->serial, state_->title);
}

PublishedWindow::~PublishedWindow() {
    // The record goes first, so lookups stop finding the window before its handler is withdrawn.
    window_records::removeRecord(state_->serial);
    window_server::remove(state_->serial);
}

void PublishedWindow::setTitle(std::string title) {
    // The lock orders concurrent retitles, so records are rewritten in turn; an unchanged title
    // writes nothing.
    std::lock_guard lock(state_->mutex);
    if (title == state_->title)
        return;
    state_->title = std::move(title);
    window_records::writeRecord(state_->serial, state_->title);
}

std::string PublishedWindow::title() const {
    std::lock_guard lock(state_->mutex);
    return state_->title;
}

// The serial is set once in the constructor and never changes, so it needs no lock.
uint32_t PublishedWindow::serial() const {
    return state_->serial;
}

std::optional<WindowRef> findWindow(std::string_view title) {
    // Records come newest first, so among windows with the same title the most recently published
    // one is returned.
    for (const auto& record : window_records::liveRecords())
        if (record.title == title)
            return refOf(record);
    return std::nullopt;
}

std::vector<WindowRef> listWindows() {
    std::vector<WindowRef> windows;
    for (const auto& record : window_records::liveRecords())
        windows.push_back(refOf(record));
    return windows;
}

WindowError sendCommand(const WindowRef& window, int id, Milliseconds timeout) {
    return perform(window, requestOf(Operation::Command, 0, id), timeout).error;
}

WindowError postCommand(const WindowRef& window, int id, Milliseconds timeout) {
    return perform(window, requestOf(Operation::Post, 0, id), timeout).error;
}

std::optional<std::string> controlText(const WindowRef& window, const ControlAddress& address, WindowError* error,
                                       Milliseconds timeout) {
    Reply reply = perform(window, requestOf(Operation::ControlText, address.page, address.id), timeout);
    if (error)
        *error = reply.error;
    // Text is returned only on success; the error is stored whenever a pointer is given, success
    // included.
    return reply.error == WindowError::None ? std::move(reply.text) : std::nullopt;
}

WindowError setControl(const WindowRef& window, const ControlAddress& address, std::string_view value,
                       Milliseconds timeout) {
    return perform(window, requestOf(Operation::SetControl, address.page, address.id, value), timeout).error;
}

std::optional<std::vector<ControlInfo>> listControls(const WindowRef& window, WindowError* error,
                                                     Milliseconds timeout) {
    Reply reply = perform(window, requestOf(Operation::Controls), timeout);
    if (error)
        *error = reply.error;
    if (reply.error != WindowError::None)
        return std::nullopt;
    return std::move(reply.controls);
}

std::optional<WindowState> windowState(const WindowRef& window, WindowError* error, Milliseconds timeout) {
    Reply reply = perform(window, requestOf(Operation::State), timeout);
    if (error)
        *error = reply.error;
    return reply.error == WindowError::None ? reply.state : std::nullopt;
}

WindowError activateWindow(const WindowRef& window, Milliseconds timeout) {
    return perform(window, requestOf(Operation::Activate), timeout).error;
}

WindowError closeWindow(const WindowRef& window, Milliseconds timeout) {
    return perform(window, requestOf(Operation::Close), timeout).error;
}

} // namespace lumitra::platform
