/*
 * Runs the password-gated firmware upgrade. RunUpgrade checks the typed password, asks for
 * confirmation, checks for the image and logs the found port. It then confirms the model,
 * downloads the image and finally closes the loader window. RerunUpgrade repeats only the
 * download, passing false instead of true. An ArrowCursorOnExit guard restores the cursor on every
 * return path of both.
 */
#include "lumitra/wload30d/upgrade_flow.h"

#include "lumitra/devicelink/port_lookup.h"
#include "lumitra/devicelink/terminal_model.h"
#include "lumitra/facts/registry.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"
#include "lumitra/platform/windows.h"
#include "lumitra/wload30d/detection.h"
#include "lumitra/wload30d/download.h"
#include "lumitra/wload30d/firmware_image.h"
#include "lumitra/wload30d/string_table.h"

namespace lumitra::wload30d {

namespace {

// Buffer size for reading the port name from the AttachedTo registry value.
constexpr std::size_t kAttachedToBuffer = 16;


void logPortFound(UpgradeState& state, UpgradeUi& ui) {
    // The key saved at startup may be empty. One lookup tries to fill it, and if it stays empty no
    // port is logged.
    if (state.hardwareKey.empty())
        devicelink::ModelLookup(state.hardwareKey);
    if (state.hardwareKey.empty())
        return;
    auto key = platform::RegistryKey::open(platform::Hive::LocalMachine, devicelink::instanceKey(state.hardwareKey, 0));
    if (!key)
        return;
    auto port = key->queryString(facts::kAttachedToValue, kAttachedToBuffer);
    if (port)
        ui.logLine(*port + std::string(loadString(text::kPortFound)));
}

} // namespace

bool passwordMatches(std::string_view typed) { return platform::equalsIgnoreCase(typed, kUpgradePassword); }

void RunUpgrade(UpgradeState& state, UpgradeUi& ui, std::string_view passwordField) {
    ui.setProgress(0);
    ArrowCursorOnExit arrow(ui);
    // Only the first kPasswordLimit characters are checked, so anything typed beyond the limit is
    // ignored.
    std::string_view password = passwordField.substr(0, kPasswordLimit);
    if (password.empty()) {
        ui.logLine(loadString(text::kEnterPassword));
        return;
    }
    if (!passwordMatches(password)) {
        ui.logLine(loadString(text::kWrongPassword));
        return;
    }
    // A declined confirmation returns with nothing logged and before the wait cursor is shown.
    if (!ui.confirmUpgrade(loadString(text::kConfirmUpgrade)))
        return;

    ui.showWaitCursor();
    ui.logLine(loadString(text::kLookingForFirmware));
    ui.repaint();
    if (!CheckImage(state, ui)) {
        ui.logLine(loadString(text::kCopyImageFirst));
        return;
    }
    logPortFound(state, ui);
    ui.logLine(loadString(text::kPreparingUpgrade));
    if (!ConfirmModel(state, ui))
        return;

    ui.repaint();
    ui.showPercentText();
    DownloadImage(state, ui, true);
    ui.repaint();
    CloseLoaderWindow(state);
}

void RerunUpgrade(UpgradeState& state, UpgradeUi& ui) {
    ui.showWaitCursor();
    ArrowCursorOnExit arrow(ui);
    DownloadImage(state, ui, false);
}

std::string_view loaderWindowTitle(const UpgradeState& state) {
    // The old loader's title is used only for models numbered below kModelQp9000dlx that have an
    // old ROM. Every other case looks for the rompush window.
    bool oldLoader = state.selectedModel < kModelQp9000dlx && state.oldRom;
    return loadString(oldLoader ? text::kLoad3x0dFinished : text::kRompushFinished);
}

bool CloseLoaderWindow(const UpgradeState& state) {
    auto window = platform::findWindow(loaderWindowTitle(state));
    return window && platform::closeWindow(*window) == platform::WindowError::None;
}

} // namespace lumitra::wload30d
