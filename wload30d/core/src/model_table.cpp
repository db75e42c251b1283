/*
 * Looks up rows of the kUpgradeModels table by model number or by radio id, and picks a row's
 * local or server image name by memory variant. Each search is linear and returns the first
 * matching row. Both name functions return an empty view when findUpgradeModel finds no row.
 */
#include "lumitra/wload30d/model_table.h"

namespace lumitra::wload30d {

const UpgradeModel* findUpgradeModel(int number) {
    for (const UpgradeModel& model : kUpgradeModels)
        if (model.number == number)
            return &model;
    return nullptr;
}

std::optional<int> modelOfRadio(int radioId) {
    for (const UpgradeModel& model : kUpgradeModels)
        if (model.radioId == radioId)
            return model.number;
    return std::nullopt;
}

std::string_view imageFileName(int model, MemoryVariant variant) {
    const UpgradeModel* row = findUpgradeModel(model);
    if (!row)
        return {};
    // Any variant other than FourMegabytes picks the standard image.
    return variant == MemoryVariant::FourMegabytes ? row->fourMegabyteImage : row->standardImage;
}

std::string_view serverImageName(int model, MemoryVariant variant) {
    const UpgradeModel* row = findUpgradeModel(model);
    if (!row)
        return {};
    return variant == MemoryVariant::FourMegabytes ? row->fourMegabyteServerImage : row->standardServerImage;
}

} // namespace lumitra::wload30d
