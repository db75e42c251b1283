/*
 * Turns a driver model into an ordered removal plan and carries it out against the registry and
 * the Windows folders, reporting failures through caller-supplied callbacks. removeModel builds
 * the plan from the model's footprint facts, deletes its keys, then the modem and manual-install
 * entries, then its files, then any INF copies that name the model. removeInteractively and
 * removeSilently sit on top of removeModel: the first asks the restart question and resets the
 * packet size, and the second runs two fixed models in silent mode.
 */
#include "lumitra/drvpurge/removal.h"

#include "lumitra/facts/driver_footprint.h"
#include "lumitra/footprint/deletion.h"
#include "lumitra/footprint/probes.h"

#include <array>

namespace lumitra::drvpurge {

namespace facts = lumitra::facts;
using footprint::Folder;

namespace {

// Maps each radio-button index to its model; modelOfIndex and indexOfModel both read this table.
constexpr std::array<DriverModel, kModelIndexCount> kModelsByIndex{
    DriverModel::Qbx310d, DriverModel::Qbx330dx, DriverModel::Qbx320d, DriverModel::Qp9000dlx, DriverModel::Qbx150d};

} // namespace

// Any index outside 0..4, such as -1 when no radio button is checked, falls back to the QBX310D.
DriverModel modelOfIndex(int index) {
    return index >= 0 && index < kModelIndexCount ? kModelsByIndex[static_cast<size_t>(index)]
                                                  : DriverModel::Qbx310d;
}

int indexOfModel(DriverModel model) {
    for (int index = 0; index < kModelIndexCount; ++index)
        if (kModelsByIndex[static_cast<size_t>(index)] == model)
            return index;
    // A model not in the table maps to index 0.
    return 0;
}

// Ids that share a text return the same literal; an unknown id yields an empty view.
std::string_view messageText(int id) {
    switch (id) {
    case message::kCannotDelete:
        return "해당파일을 지울 수 없습니다. \n지금 사용중 인지 확인하십시오.";
    case message::kRestartQuestion:
    case message::kRestartQuestion310:
        return "Lumitra ISDN Driver 등록정보들이 모두 지워졌습니다.\n 재부팅을 하셔야합니다. 재부팅을 하시겠습니까? ";
    case message::kAlreadyDeleted310:
    case message::kAlreadyDeleted:
        return "Lumitra 레지스트리 정보가 이미지워졌습니다.";
    default:
        return {};
    }
}

RemovalPlan planOf(DriverModel model) {
    const facts::DriverFootprint& footprint = facts::footprintOf(model);
    // The QBX310D plan has no old keys and only four files, so removing it never touches the link
    // agent, notifier or panel manager.
    if (model == DriverModel::Qbx310d)
        return {model,
                {footprint.plugAndPlayKey, footprint.driverKey},
                footprint.driverKey,
                message::kAlreadyDeleted310,
                {{Folder::System, footprint.deviceDriver},
                 {Folder::System, footprint.portDriver},
                 {Folder::System, footprint.userInterface},
                 {Folder::Inf, footprint.infFile}}};
    // The driver key comes last in both plans, and it is the watched key in both.
    return {model,
            {footprint.oldDriverKey, footprint.oldPlugAndPlayKey, footprint.plugAndPlayKey, footprint.driverKey},
            footprint.driverKey,
            message::kAlreadyDeleted,
            {{Folder::System, footprint.deviceDriver},
             {Folder::System, footprint.portDriver},
             {Folder::System, footprint.userInterface},
             {Folder::System, footprint.linkAgent},
             {Folder::Inf, footprint.infFile},
             {Folder::System, footprint.notifier},
             {Folder::System, footprint.panelManager}}};
}

int restartQuestionAfter(DriverModel model) {
    return model == DriverModel::Qbx310d ? message::kRestartQuestion310 : message::kRestartQuestion;
}

void removeModel(DriverModel model, bool silent, const std::function<void(int)>& show) {
    const facts::DriverFootprint& footprint = facts::footprintOf(model);
    const RemovalPlan plan = planOf(model);

    // A failed key deletion never stops the loop. Only the watched key's failure is shown, and
    // only outside silent mode.
    for (std::string_view key : plan.keys) {
        const bool deleted = footprint::deleteKeyTree(key) == platform::RegistryError::None;
        if (key == plan.watchedKey && !deleted && !silent)
            show(plan.watchedMessage);
    }
    // Entries are matched by value, not by name: a modem subkey goes when its port-driver value
    // equals this model's port driver.
    footprint::deleteMatchingSubkeys(facts::kModemClassKey, facts::kPortDriverValue, footprint.portDriver);
    footprint::deleteMatchingSubkeys(facts::kManualInstallKey, facts::kHardwareIdValue, footprint.hardwareId);

    for (const footprint::FootprintFile& file : plan.files) {
        // Any outcome other than Failed counts as done and shows nothing.
        if (footprint::deleteFootprintFile(file) != footprint::FileDeletion::Failed)
            continue;
        if (silent && file.name == footprint.panelManager)
            continue;  // the panel may well be running; silent mode says nothing of it
        show(message::kCannotDelete);
    }
    // Each copy that cannot be deleted shows its own cannot-delete message, even in silent mode.
    footprint::deleteInfCopiesMentioning(footprint.modelName,
                                         [&](const std::filesystem::path&) { show(message::kCannotDelete); });
}

bool removeInteractively(DriverModel model, const std::function<void(int)>& show,
                         const std::function<bool(int)>& ask) {
    removeModel(model, false, show);
    const bool restart = ask(restartQuestionAfter(model));
    // The reset runs after the question, whatever the answer, and is skipped only when the version
    // reads 95.
    if (footprint::windowsVersion() != 95)
        footprint::resetDialupPacketSize();
    return restart;
}

void removeSilently(const std::function<void(int)>& show) {
    // Silent mode removes only these two models, in this order.
    removeModel(DriverModel::Qbx320d, true, show);
    removeModel(DriverModel::Qbx330dx, true, show);
}

} // namespace lumitra::drvpurge
