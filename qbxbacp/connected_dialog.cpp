/*
 * Finds the terminal's dial-up connection and its status window. `findConnectedDialog` asks
 * `terminalConnectionEntry` for the entry name. That function walks the list from
 * `activeConnections` for the first device name starting with `kTerminalDeviceName`, and the entry
 * name then gives the two window titles to try. The window found is wrapped in a
 * `WindowConnectedDialog`, which reads control 1022 through `channelCountOf` and sends button
 * commands, each call bounded by `kSendTimeout`. An error of the first list request goes to the
 * caller's `ErrorDisplay`; one after the second request goes only to the debug output.
 */
#include "connected_dialog.h"

#include "window_commands.h"

#include "lumitra/platform/dialup.h"
#include "lumitra/platform/process.h"

#include <cstring>
#include <new>
#include <vector>

namespace lumitra::qbxbacp {

namespace {

// A connection list larger than this is not believed: the enlargement fails
// as an allocation of that size would.
constexpr uint32_t kLargestListBytes = 1024 * sizeof(platform::DialupConnection);
// Not enough memory, as the enlargement's failure is reported.
constexpr unsigned kNotEnoughMemory = 8;

// Only this many characters of the control's text are compared; since only one-character texts map
// to a count, a longer text yields nothing either way.
constexpr size_t kChannelCountChars = 128;

class WindowConnectedDialog : public ConnectedDialog {
public:
    explicit WindowConnectedDialog(platform::WindowRef window) : window_(std::move(window)) {}

    std::optional<int> channelCount() override {
        std::optional<std::string> text =
            platform::controlText(window_, {0, kChannelCountControl}, nullptr, kSendTimeout);
        if (!text)
            return std::nullopt;
        return channelCountOf(std::string_view(*text).substr(0, kChannelCountChars));
    }

    void press(int command) override { platform::sendCommand(window_, command, kSendTimeout); }

private:
    platform::WindowRef window_;
};

std::string errorTextOf(unsigned error) {
    return platform::dialupErrorText(error).value_or(std::string(kUndefinedErrorText));
}

// RasEnumConnections into room for one record; asked again with the room it
// reports when that is too small. Nothing on an error.
std::optional<std::vector<platform::DialupConnection>> activeConnections(const ErrorDisplay& showError) {
    // Starts with room for one record. With two connections the platform reports
    // kDialupBufferTooSmall and sets `bytes` to the size needed, e.g. 2 *
    // sizeof(DialupConnection), so `needed` is 2 and the list is asked for again into two records.
    std::vector<platform::DialupConnection> records(1);
    uint32_t bytes = sizeof(platform::DialupConnection);
    uint32_t count = 0;
    unsigned error = platform::enumerateDialupConnections(records.data(), &bytes, &count);
    if (error == platform::kDialupBufferTooSmall) {
        size_t needed = bytes / sizeof(platform::DialupConnection);
        // A reported size over 1024 records, or under one record, ends as kNotEnoughMemory without
        // a second request.
        if (bytes > kLargestListBytes || needed == 0) {
            error = kNotEnoughMemory;
        } else {
            records.assign(needed, platform::DialupConnection{});
            error = platform::enumerateDialupConnections(records.data(), &bytes, &count);
        }
        if (error != platform::kDialupSuccess) {
            platform::debugOutput("qbxbacp: connection list error " + std::to_string(error) + "\n");
            return std::nullopt;
        }
    } else if (error != platform::kDialupSuccess) {
        showError(std::string(kEnumerationErrorCaption), errorTextOf(error));
        return std::nullopt;
    }
    // `count` is what the platform filled in; the vector is cut to it but never grown past the
    // room it had.
    records.resize(std::min<size_t>(count, records.size()));
    return records;
}

} // namespace

std::optional<int> channelCountOf(std::string_view text) {
    if (text == "1")
        return 1;
    if (text == "2")
        return 2;
    return std::nullopt;
}

std::optional<std::string> terminalConnectionEntry(const ErrorDisplay& showError) {
    auto connections = activeConnections(showError);
    if (!connections)
        return std::nullopt;
    for (const platform::DialupConnection& connection : *connections) {
        // The record's texts are zero-terminated within their fields.
        std::string_view device(connection.deviceName, ::strnlen(connection.deviceName, sizeof connection.deviceName));
        // The first match wins: "Lumitra QBX330DX ISDN Modem #2" starts with the prefix, "Lumitra
        // QBX330DX ISDN" does not.
        if (device.starts_with(kTerminalDeviceName))
            return std::string(connection.entryName, ::strnlen(connection.entryName, sizeof connection.entryName));
    }
    return std::nullopt;
}

std::unique_ptr<ConnectedDialog> findConnectedDialog(const ErrorDisplay& showError) {
    std::optional<std::string> entry = terminalConnectionEntry(showError);
    if (!entry)
        return nullptr;
    std::optional<platform::WindowRef> window = platform::findWindow(*entry + "에 연결됨");
    if (!window)
        window = platform::findWindow("Connected to " + *entry);
    if (!window)
        return nullptr;
    // The dialog keeps its own WindowRef, so no window is looked up again while it is used.
    return std::make_unique<WindowConnectedDialog>(*window);
}

} // namespace lumitra::qbxbacp
