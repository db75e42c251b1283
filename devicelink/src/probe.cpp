#include "lumitra/devicelink/probe.h"

#include "lumitra/platform/time.h"
#include "lumitra/devicelink/commands.h"

namespace lumitra::devicelink {

namespace {

// Waits until the reader saw a byte or the probe's time is up, looking again
// every poll interval.
bool awaitAnyByte() {
    platform::Clock& clock = platform::currentClock();
    platform::TimePoint end = clock.now() + kProbeWait;
    while (!DataReceived && clock.now() < end)
        clock.sleepFor(kProbePollInterval);
    return DataReceived;
}

void giveUp(ProbeUi& ui, MessageIcon icon) {
    ui.showMessage(kPortBusyStringId, kPortBusyText, icon);
    ui.destroyMainWindow();
}

} // namespace

bool ProbeTerminal(OwnerWindow mainWindow, ProbeUi& ui) {
    ui.showWaitCursor();
    DataReceived = false;
    bool answered = false;
    {
        auto channel = PortChannel::Create(mainWindow);
        if (!channel || !channel->Open()) {
            giveUp(ui, MessageIcon::Exclamation);
            ui.showArrowCursor();
            return false;
        }
        WriteComm(mainWindow, kCommandProbe);
        answered = awaitAnyByte();
        channel->Close();
    }
    if (!answered)
        giveUp(ui, MessageIcon::Stop);
    ui.showArrowCursor();
    return answered;
}

} // namespace lumitra::devicelink
