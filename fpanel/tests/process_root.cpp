/*
 * Shared set-up for the panel's in-process tests. SetUp deletes the panel's settings key and the
 * whole local-machine Enum tree, so no terminal is installed. installTerminal then rebuilds what a
 * terminal's installation writes: the model code, plus two instance keys under the model's
 * hardware key. setPanelValue creates the settings key if needed and writes one string into it.
 */
#include "process_root.h"

#include "lumitra/devicelink/terminal_model.h"
#include "lumitra/facts/registry.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"

namespace lumitra::fpanel::testing {

void CleanRegistryTest::SetUp() {
    platform::deleteRegistryKey(platform::Hive::CurrentUser, facts::kSettingsKey);
    platform::deleteRegistryKey(platform::Hive::LocalMachine, "Enum");
}

void installTerminal(std::string_view modelCode, std::string_view port) {
    const devicelink::TerminalModelInfo* info = devicelink::findModelByCode(modelCode);
    // An unknown code stops here before anything is written, since ASSERT returns from this
    // helper.
    ASSERT_NE(info, nullptr) << modelCode;
    setPanelValue(facts::kConnectedTaValue, modelCode);
    for (int instance : {0, 1}) {
        auto key = platform::RegistryKey::create(platform::Hive::LocalMachine,
                                                 devicelink::instanceKey(info->hardwareKey, instance));
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->set("PORTNAME", platform::RegistryValue::string(port)));
        // Only instance 0 gets AttachedTo; both instances share the same PORTNAME.
        if (instance == 0) {
            ASSERT_TRUE(key->set("AttachedTo", platform::RegistryValue::string(port)));
        }
    }
}

void setPanelValue(std::string_view name, std::string_view text) {
    auto key = platform::RegistryKey::create(platform::Hive::CurrentUser, facts::kSettingsKey);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->set(name, platform::RegistryValue::string(text)));
}

} // namespace lumitra::fpanel::testing
