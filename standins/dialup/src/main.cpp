// dialup: the dial-up networking stand-in. It holds a connection with its
// status window, lists the active connections, and can make the listing fail.

#include "command_line.h"
#include "connection_list.h"
#include "status_window.h"
#include "quit_on_signal.h"

#include "lumitra/platform/dialup.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/qt/window.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <cstdio>
#include <string_view>
#include <vector>

namespace {

namespace platform = lumitra::platform;

// 2 means bad arguments, and 1 means the work itself failed.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Gives the channel count and the three buttons the control ids that other programs address, then
// publishes the window.
void publish(dialup::StatusWindow& window) {
    platform::qt::setControlId(window.channelCount(), dialup::kChannelCountId);
    platform::qt::setControlId(window.addButton(), dialup::kAddChannelId);
    platform::qt::setControlId(window.dropButton(), dialup::kDropChannelId);
    platform::qt::setControlId(window.hangUpButton(), dialup::kHangUpId);
    platform::qt::publishWindow(&window);
}

// Registers the connection in the environment, then shows its status window and runs until hungUp
// is emitted or a signal ends the event loop. The exit status is the event loop's.
int runConnect(int argc, char** argv, const dialup::ConnectCommand& command) {
    QApplication application(argc, argv);
    // Closing the status window alone does not end the program; it ends through hungUp or a signal
    // instead.
    application.setQuitOnLastWindowClosed(false);
    // Before the connection can be seen, so a stop that comes at once still
    // ends it cleanly.
    dialup::quitApplicationOnSignals();

    platform::DialupRegistrationError error{};
    auto registration = platform::DialupRegistration::create(
        platform::Environment::current(), {command.entryName, command.deviceType, command.deviceName}, &error);
    if (!registration) {
        std::fprintf(stderr, "dialup: %s\n", platform::toString(error));
        // A registration that cannot be written counts as a failed run (1). Any other registration
        // error is blamed on the arguments (2).
        return error == platform::DialupRegistrationError::CannotWrite ? kExitFailed : kExitUsage;
    }

    dialup::StatusWindow window(command);
    publish(window);
    QObject::connect(&window, &dialup::StatusWindow::hungUp, &application, &QApplication::quit);
    window.show();
    return application.exec();
}

int runList() {
    // Prints one line per connection, with entry, device type and device name separated by tabs.
    // On error, the code and its text go to stderr, or "unknown error" for a code that has no
    // text.
    auto listing = dialup::listConnections(platform::Environment::current());
    if (!listing.connections) {
        std::fprintf(stderr, "dialup: error %u: %s\n", listing.error,
                     platform::dialupErrorText(listing.error).value_or("unknown error").c_str());
        return kExitFailed;
    }
    for (const platform::DialupConnection& connection : *listing.connections)
        std::printf("%s\t%s\t%s\n", connection.entryName, connection.deviceType, connection.deviceName);
    return kExitOk;
}

int runFail(const dialup::FailCommand& command) {
    // An empty error clears the failure marker, and a code sets it, so later listings fail with
    // that code.
    if (!platform::setDialupFailure(platform::Environment::current(), command.error)) {
        std::fprintf(stderr, "dialup: cannot write the failure marker\n");
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

int main(int argc, char** argv) {
    // argv[0] is left out, so the verb is arguments[0]. runConnect still gets the full argc and
    // argv for QApplication.
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    auto parsed = dialup::parseCommandLine(arguments);
    if (auto* usage = std::get_if<dialup::UsageError>(&parsed)) {
        std::fprintf(stderr, "dialup: %s\n\n%s", usage->message.c_str(), dialup::kUsage);
        return kExitUsage;
    }
    const auto& command = std::get<dialup::Command>(parsed);
    if (std::holds_alternative<dialup::HelpCommand>(command)) {
        std::fputs(dialup::kUsage, stdout);
        return kExitOk;
    }
    if (const auto* connect = std::get_if<dialup::ConnectCommand>(&command))
        return runConnect(argc, argv, *connect);
    if (std::holds_alternative<dialup::ListCommand>(command))
        return runList();
    // Help, connect and list are handled above, so FailCommand is the only alternative left and
    // std::get cannot throw here.
    return runFail(std::get<dialup::FailCommand>(command));
}
