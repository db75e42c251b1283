/*
 * Finds terminal models in the kTerminalModels table, either by case-insensitive code or by enum
 * value, returning the first match or null. Also builds registry instance keys.
 */
#include "lumitra/devicelink/terminal_model.h"

#include "lumitra/platform/environment.h"

namespace lumitra::devicelink {

const TerminalModelInfo* findModelByCode(std::string_view code) {
    for (const TerminalModelInfo& info : kTerminalModels)
        if (platform::equalsIgnoreCase(code, info.code))
            return &info;
    return nullptr;
}

const TerminalModelInfo* findModelInfo(TerminalModel model) {
    for (const TerminalModelInfo& info : kTerminalModels)
        if (info.model == model)
            return &info;
    return nullptr;
}

std::string instanceKey(std::string_view hardwareKey, int instance) {
    std::string key(hardwareKey);
    // One character only: instance 1 turns a key ending in 000 into one ending in 0001.
    key += static_cast<char>('0' + instance);
    return key;
}

} // namespace lumitra::devicelink
