#include "panel_program.h"

#include "artwork.h"
#include "command_relay.h"
#include "lumitra/facts/texts.h"
#include "lumitra/facts/windows.h"
#include "lumitra/fpanel/panel_ids.h"
#include "lumitra/fpanel/panel_settings.h"
#include "lumitra/platform/qt/messagebox.h"
#include "panel_dialog.h"
#include "system_tray.h"

#include <QApplication>
#include <QCursor>

namespace lumitra::fpanel {

namespace {

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The busy cursor for as long as it lives, or until the arrow is asked for.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { restoreArrow(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    void restoreArrow() {
        if (active_)
            QApplication::restoreOverrideCursor();
        active_ = false;
    }

private:
    bool active_ = true;
};

} // namespace

PanelProgram::PanelProgram() = default;

PanelProgram::~PanelProgram() { shutDown(); }

int PanelProgram::run() {
    PanelDialog::Hooks hooks;
    hooks.startTrayAnimation = [this] {
        if (tray_)
            tray_->startAnimation();
    };
    hooks.stopTrayAnimation = [this] {
        if (tray_)
            tray_->stopAnimation();
    };
    hooks.retryDriver = [this] {
        if (driver_)
            driver_->retryIfOpenFailed();
    };
    hooks.driverControl = [this](driver::DriverControl control) {
        if (driver_)
            driver_->send(control);
    };
    hooks.setProtocol = [this](int protocol) { return SetProtocol(protocol, model_); };
    hooks.ended = [] { QCoreApplication::exit(0); };
    dialog_ = std::make_unique<PanelDialog>(std::move(hooks));

    switch (createWindow()) {
    case Creation::Refused: return 0;
    case Creation::NoEventThread: return 1;
    case Creation::Created: break;
    }
    dialog_->initialise();
    // Shown at its start-up place; its first paint sends it to the tray.
    dialog_->show();
    const int status = QApplication::exec();
    shutDown();
    return status;
}

PanelProgram::Creation PanelProgram::createWindow() {
    WaitCursor cursor;
    const StartupCheck check = runStartupCheck(dialog_.get());
    if (!check.portOpened)
        return Creation::Refused;
    if (!check.answered) {
        cursor.restoreArrow();
        platform::qt::messageBox(dialog_.get(), fromUtf8(facts::kPortBusyText), fromUtf8(facts::kPanelTitle),
                                 {platform::qt::MessageButtons::Ok, platform::qt::MessageIcon::Exclamation});
        return Creation::Refused;
    }
    cursor.restoreArrow();
    if (!PanelProbe(model_))
        return Creation::Refused;
    if (!createTray())
        return Creation::Refused;
    return startEventThread() ? Creation::Created : Creation::NoEventThread;
}

bool PanelProgram::createTray() {
    tray_ = std::make_unique<TrayIcon>(dialog_.get(), [this](int id) { dialog_->handleCommand(id); });
    if (tray_->create(fromUtf8(facts::kPanelTitle), artwork::icon::kProgram)) {
        tray_->setDefaultMenuItem(TrayIcon::kDefaultMenuPosition, true);
        return true;
    }
    // A desktop without a notification area: the panel stays in view
    // instead of hiding in a tray nobody can see, and keeps the menu's
    // commands on its window.
    dialog_->setKeepInView(true);
    return true;
}

bool PanelProgram::startEventThread() {
    relay_ = std::make_unique<CommandRelay>(dialog_.get(), [this](int id) { dialog_->handleCommand(id); });
    DriverEventThread::Routines routines;
    routines.sendCommand = [relay = relay_.get()](int id) { relay->send(id); };
    routines.endPanel = [dialog = dialog_.get()] {
        QMetaObject::invokeMethod(dialog, [dialog] { dialog->endPanel(); }, Qt::QueuedConnection);
    };
    // A panel already in view when the driver first hears of it (no
    // notification area to hide in) says so.
    routines.registered = [this] {
        QMetaObject::invokeMethod(
            dialog_.get(),
            [this] {
                const bool inView = dialog_->state().windowStage == WindowStage::ShownFromMenu && dialog_->isVisible();
                if (inView && driver_)
                    driver_->send(driver::DriverControl::PanelShown);
            },
            Qt::QueuedConnection);
    };
    driver_ = std::make_unique<DriverEventThread>(model_.driverDeviceName, std::move(routines));
    return driver_->start();
}

void PanelProgram::shutDown() {
    // The event thread may wait for the window thread; release it first.
    if (relay_)
        relay_->close();
    if (driver_)
        driver_->stop();
    if (dialog_)
        writePanelView(false);
    driver_.reset();
    relay_.reset();
    tray_.reset();
    dialog_.reset();
}

} // namespace lumitra::fpanel
