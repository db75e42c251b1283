#pragma once
// The stand-in's DDE server side: takes execute transactions on the service
// and topic "PROGMAN", carries out their commands all or nothing, keeps the
// groups in the environment, logs every execute and mirrors the groups as
// menu entries.

#include "groups.h"
#include "menu_entries.h"
#include "store.h"

#include "lumitra/platform/dde.h"

#include <filesystem>
#include <vector>

namespace lumitra::progman {

inline constexpr std::string_view kServiceName = "PROGMAN";
inline constexpr std::string_view kTopicName = "PROGMAN";

class Service : public platform::DdeServer::Handler {
public:
    // `menus` are the folders the groups are mirrored into.
    Service(Paths paths, Groups groups, std::vector<MenuTarget> menus, std::filesystem::path progmanProgram,
            std::filesystem::path environmentRoot);

    bool acceptTopic(std::string_view service, std::string_view topic) override;
    platform::DdeAck execute(const platform::DdeServer::ExecuteRequest& request) override;

    const Groups& groups() const { return groups_; }
    // Writes the menu entries of the current groups.
    void mirror();

private:
    Paths paths_;
    Groups groups_;
    std::vector<MenuTarget> menus_;
    std::filesystem::path progmanProgram_;
    std::filesystem::path environmentRoot_;
};

} // namespace lumitra::progman
