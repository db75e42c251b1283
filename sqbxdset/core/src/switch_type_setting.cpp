/*
 * Reads and writes the selected switch type as a number value under the program's settings key in
 * the current user's registry hive.
 */
#include "lumitra/sqbxdset/switch_type_setting.h"

#include "lumitra/facts/registry.h"
#include "lumitra/platform/registry.h"

namespace lumitra::sqbxdset {

namespace {

using platform::Hive;
using platform::RegistryKey;
using platform::RegistryValue;

constexpr int kHighestSwitchType = 4;

}  // namespace

// Yields nothing if the key cannot be opened, the value is missing or not a number, or the number
// is above kHighestSwitchType; a stored 5, for example, reads as no setting.
std::optional<int> readSwitchTypeSetting() {
    const auto key = RegistryKey::create(Hive::CurrentUser, facts::kSettingsKey);
    if (!key) return std::nullopt;
    const auto value = key->query(facts::kSwitchTypeValue);
    if (!value || value->type != platform::ValueType::Number) return std::nullopt;
    const auto number = value->asNumber();
    if (!number || *number > kHighestSwitchType) return std::nullopt;
    return static_cast<int>(*number);
}

bool writeSwitchTypeSetting(int operatorSwitchType) {
    const auto key = RegistryKey::create(Hive::CurrentUser, facts::kSettingsKey);
    return key && key->set(facts::kSwitchTypeValue, RegistryValue::number(static_cast<uint32_t>(operatorSwitchType)));
}

}  // namespace lumitra::sqbxdset
