/*
 * Works out which upgrade model the attached terminal is, and records it both in the shared
 * UpgradeState and in the UI's model buttons. DetectModel first tries the model number from the
 * device lookup. It then checks the driver file of each known model in the Windows system
 * directory, and the first hit selects the model. Afterwards it logs the installed ROM version
 * (only when data has come from the terminal) and the image version. ConfirmModel later asks the
 * terminal for its model before an upgrade.
 */
#include "lumitra/wload30d/detection.h"

#include <filesystem>

#include "lumitra/devicelink/port_lookup.h"
#include "lumitra/devicelink/terminal_model.h"
#include "lumitra/platform/environment.h"
#include "lumitra/wload30d/firmware_image.h"
#include "lumitra/wload30d/queries.h"
#include "lumitra/wload30d/string_table.h"

namespace lumitra::wload30d {

namespace {

// The Windows system directory, as a 64-character buffer holds it; the
// user is told (and detection goes on) when it cannot be had.
std::optional<std::string> systemDirectory(UpgradeUi& ui) {
    std::string directory(platform::kSystemDirectory);
    if (!platform::Environment::current().resolve(directory)) {
        ui.showMessage({}, kSystemDirectoryFailed, MessageIcon::Exclamation, true);
        return std::nullopt;
    }
    // A directory exactly kSystemDirectoryBuffer characters long is refused too: its length has to
    // stay below the buffer size.
    if (directory.size() >= kSystemDirectoryBuffer) {
        ui.showMessage({}, kSystemDirectoryTooLong, MessageIcon::Exclamation, true);
        return std::nullopt;
    }
    return directory;
}

// The error_code overload makes an unreadable path count as absent instead of throwing.
bool driverFileExists(const std::string& systemDirectory, std::string_view driverFile) {
    auto path = resolvePath(systemDirectory + "\\" + std::string(driverFile));
    std::error_code error;
    return path && std::filesystem::exists(*path, error);
}

// Keeps the checked button and state.selectedModel in step.
void selectModel(UpgradeState& state, UpgradeUi& ui, int model) {
    ui.checkModelButton(model);
    state.selectedModel = model;
}

} // namespace

void LogInstalledVersion(UpgradeState& state, UpgradeUi& ui) {
    QueryVersion(state);
    ui.logLine(std::string(loadString(text::kInstalledRomVersion)) + state.romVersion);
    state.oldRom = isOldRom(state.romVersion);
}

void DetectModel(UpgradeState& state, UpgradeUi& ui) {
    int modelsSelected = 0;
    std::string hardwareKey;
    int named = devicelink::lookupNumber(devicelink::ModelLookup(hardwareKey));
    state.hardwareKey = hardwareKey;
    // Only a number that findUpgradeModel knows is taken. Its log string sits at an offset of the
    // number minus one, so model 3 uses kModelInstalledFirst + 2.
    if (findUpgradeModel(named)) {
        selectModel(state, ui, named);
        ui.logLine(loadString(text::kModelInstalledFirst + named - 1));
        ++modelsSelected;
    }

    if (auto directory = systemDirectory(ui)) {
        int driversFound = 0;
        for (const UpgradeModel& model : kUpgradeModels) {
            if (!driverFileExists(*directory, model.driverFile))
                continue;
            ++driversFound;
            ui.logLine(loadString(text::kDriverInstalledFirst + model.number - 1));
            // Every driver found is logged, but it selects its model only when the lookup selected
            // none; among drivers, the first in kUpgradeModels order wins.
            if (modelsSelected == 0) {
                selectModel(state, ui, model.number);
                ++modelsSelected;
            }
        }
        if (driversFound > 1)
            ui.logLine(loadString(text::kChooseModel));
    }

    if (state.dataReceived)
        LogInstalledVersion(state, ui);
    ReadImageVersion(state, ui);
}

// An old ROM is accepted without asking the terminal; otherwise the model the terminal reports
// must equal the selected one.
bool ConfirmModel(UpgradeState& state, UpgradeUi& ui) {
    if (state.oldRom)
        return true;
    if (QueryModel(state) == state.selectedModel)
        return true;
    ui.logLine(loadString(text::kWrongModel));
    return false;
}

} // namespace lumitra::wload30d
