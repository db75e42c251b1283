#include "process_root.h"

#include "lumitra/facts/registry.h"
#include "lumitra/devicelink/terminal_model.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"

#include <cstdlib>
#include <string>

namespace lumitra::fpanel::testing {

namespace {

std::filesystem::path& rootPath() {
    static std::filesystem::path root;
    return root;
}

class FreshRoot : public ::testing::Environment {
public:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "fpanel-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        rootPath() = pattern;
        ::setenv("LUMITRA_ROOT", pattern.c_str(), 1);
        platform::Environment::current();
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(rootPath(), ignored);
    }
};

[[maybe_unused]] const auto* const kFreshRoot = ::testing::AddGlobalTestEnvironment(new FreshRoot);

} // namespace

const std::filesystem::path& processRoot() { return rootPath(); }

void CleanRegistryTest::SetUp() {
    platform::deleteRegistryKey(platform::Hive::CurrentUser, facts::kSettingsKey);
    platform::deleteRegistryKey(platform::Hive::LocalMachine, "Enum");
}

void installTerminal(std::string_view modelCode, std::string_view port) {
    const devicelink::TerminalModelInfo* info = devicelink::findModelByCode(modelCode);
    ASSERT_NE(info, nullptr) << modelCode;
    setPanelValue(facts::kConnectedTaValue, modelCode);
    for (int instance : {0, 1}) {
        auto key = platform::RegistryKey::create(platform::Hive::LocalMachine,
                                                 devicelink::instanceKey(info->hardwareKey, instance));
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->set("PORTNAME", platform::RegistryValue::string(port)));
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
