/*
 * Checks at start-up whether the terminal answers: with the wait cursor showing, it opens a
 * channel for the main window, sends the probe command and waits a fixed time for any byte. If the
 * channel cannot open or nothing comes back, it tells the user and destroys the main window.
 * Either way the arrow cursor is restored.
 */
#include "lumitra/devicelink/probe.h"

#include "lumitra/platform/time.h"
#include "lumitra/devicelink/commands.h"

namespace lumitra::devicelink {

namespace {

// Waits until the reader saw a byte or the probe's time is up.
bool awaitAnyByte(const PortChannel& channel) {
    platform::TimePoint end = platform::currentClock().now() + kProbeWait;
    return channel.awaitData(platform::realDeadline(end));
}

void giveUp(ProbeUi& ui, MessageIcon icon) {
    ui.showMessage(kPortBusyStringId, kPortBusyText, icon);
    ui.destroyMainWindow();
}

} // namespace

bool ProbeTerminal(OwnerWindow mainWindow, ProbeUi& ui) {
    ui.showWaitCursor();
    bool answered = false;
    {
        auto channel = PortChannel::Create(mainWindow);
        if (!channel || !channel->Open()) {
            giveUp(ui, MessageIcon::Exclamation);
            ui.showArrowCursor();
            return false;
        }
        // The write goes through the channel registered for this window, so it only reaches the
        // port after Open succeeded.
        WriteComm(mainWindow, kCommandProbe);
        answered = awaitAnyByte(*channel);
        channel->Close();
    }
    if (!answered)
        giveUp(ui, MessageIcon::Stop);
    ui.showArrowCursor();
    return answered;
}

} // namespace lumitra::devicelink
