#include "console_title.h"

#include "lumitra/platform/registry.h"
#include "lumitra/platform/windows.h"

namespace qbxbacp {

namespace platform = lumitra::platform;

namespace {

constexpr std::string_view kSettingsKey = "Software\\Lumitra ISDN";
constexpr std::string_view kConnectedTa = "Connected TA";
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
    void close() override { onClose_(); }

private:
    std::function<void()> onClose_;
};

} // namespace

std::string consoleTitleFor(std::optional<std::string_view> connectedTa) {
    if (connectedTa == "330")
        return "qbxbacp";
    if (connectedTa == "320")
        return "xqbxbacp";
    return "sqbxbacp";
}

std::optional<std::string> connectedTa() {
    auto key = platform::RegistryKey::open(platform::Hive::CurrentUser, kSettingsKey);
    if (!key)
        return std::nullopt;
    return key->queryString(kConnectedTa, kConnectedTaBuffer);
}

std::unique_ptr<platform::PublishedWindow> publishConsole(std::string title, std::function<void()> onClose) {
    return std::make_unique<platform::PublishedWindow>(std::move(title),
                                                       std::make_shared<ConsoleHandler>(std::move(onClose)));
}

} // namespace qbxbacp
