#pragma once
// The front-panel manager's start and end: one copy at a time; the panel
// window created with the start-up check of the terminal, the probe, the
// tray icon and the driver event thread; then the panel lives in the tray
// until it ends.

#include "lumitra/fpanel/driver_events.h"
#include "lumitra/fpanel/panel_probe.h"

#include <memory>

namespace lumitra::fpanel {

class CommandRelay;
class TrayIcon;
class PanelDialog;

class PanelProgram {
public:
    PanelProgram();
    ~PanelProgram();
    PanelProgram(const PanelProgram&) = delete;
    PanelProgram& operator=(const PanelProgram&) = delete;

    // Runs the program; its exit status.
    int run();

private:
    // The window's creation: false when the panel must not come up.
    enum class Creation { Created, Refused, NoEventThread };
    Creation createWindow();
    bool createTray();
    bool startEventThread();
    void shutDown();

    PanelModel model_;
    std::unique_ptr<PanelDialog> dialog_;
    std::unique_ptr<TrayIcon> tray_;
    std::unique_ptr<CommandRelay> relay_;
    std::unique_ptr<DriverEventThread> driver_;
};

} // namespace lumitra::fpanel
