/*
 * Reads and writes three upgrade settings under one current-user registry key. Reading starts from
 * UpgradeSettings defaults and replaces a field only when its value is present and readable.
 * Writing sets all three in order and returns false at the first failure.
 */
#include "lumitra/wload30d/upgrade_settings.h"

#include "lumitra/facts/registry.h"
#include "lumitra/platform/registry.h"

namespace lumitra::wload30d {

using platform::Hive;
using platform::RegistryKey;
using platform::RegistryValue;

namespace {

// A missing value, or one that is not a number, leaves into unchanged.
void readNumber(const RegistryKey& key, std::string_view name, uint32_t& into) {
    auto value = key.query(name);
    if (value && value->asNumber())
        into = *value->asNumber();
}

} // namespace

UpgradeSettings readUpgradeSettings() {
    UpgradeSettings settings;
    auto key = RegistryKey::create(Hive::CurrentUser, facts::kFirmwareSettingsKey);
    if (!key)
        return settings;
    readNumber(*key, facts::kDosShowWinValue, settings.dosShowWin);
    // The password is read through a kPasswordBuffer-sized buffer; a longer value is not read and
    // the default stays.
    if (auto password = key->queryString(facts::kPasswordValue, kPasswordBuffer))
        settings.password = *password;
    readNumber(*key, facts::kSavePasswordValue, settings.savePassword);
    return settings;
}

bool writeUpgradeSettings(const UpgradeSettings& settings) {
    auto key = RegistryKey::create(Hive::CurrentUser, facts::kFirmwareSettingsKey);
    return key && key->set(facts::kDosShowWinValue, RegistryValue::number(settings.dosShowWin)) &&
           key->set(facts::kPasswordValue, RegistryValue::string(settings.password)) &&
           key->set(facts::kSavePasswordValue, RegistryValue::number(settings.savePassword));
}

} // namespace lumitra::wload30d
