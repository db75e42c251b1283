/*
 * Names and publishes the agent's console. The name comes from the "Connected TA" setting through
 * the suite's table of agent titles. The console is published with a handler that offers no
 * controls and only turns a close into the caller's callback.
 */
#include "console_title.h"

#include "lumitra/facts/link_agent.h"
#include "lumitra/facts/registry.h"
#include "lumitra/platform/registry.h"
#include "lumitra/platform/windows.h"

namespace lumitra::qbxbacp {

namespace {

constexpr size_t kConnectedTaBuffer = 4;

// A console has no controls; all it does for others is exist and be closed.
class ConsoleHandler : public platform::WindowHandler {
public:
    explicit ConsoleHandler(std::function<void()> onClose) : onClose_(std::move(onClose)) {}
    platform::WindowError command(int) override { return platform::WindowError::NoControl; }
    std::optional<std::string> controlText(const platform::ControlAddress&) override { return std::nullopt; }
    platform::WindowError setControl(const platform::ControlAddress&, std::string_view) override {
        return platform::WindowError::NoControl;
    }
    std::vector<platform::ControlInfo> controls() override { return {}; }
    void activate() override {}
    // The callback may run on another thread than the one that published the console, which is why
    // the link agent routes it through its stop switch.
    void close() override { onClose_(); }

private:
    std::function<void()> onClose_;
};

} // namespace

std::string consoleTitleFor(std::optional<std::string_view> connectedTa) {
    // A missing setting is looked up as an empty model code; the tests expect that to give the
    // same title as "310", namely "sqbxbacp".
    return std::string(facts::agentTitleForModelCode(connectedTa.value_or("")));
}

std::optional<std::string> connectedTa() {
    auto key = platform::RegistryKey::open(platform::Hive::CurrentUser, facts::kSettingsKey);
    if (!key)
        return std::nullopt;
    return key->queryString(facts::kConnectedTaValue, kConnectedTaBuffer);
}

std::unique_ptr<platform::PublishedWindow> publishConsole(std::string title, std::function<void()> onClose) {
    return std::make_unique<platform::PublishedWindow>(std::move(title),
                                                       std::make_shared<ConsoleHandler>(std::move(onClose)));
}

} // namespace lumitra::qbxbacp
