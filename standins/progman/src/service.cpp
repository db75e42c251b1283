/*
 * Serves PROGMAN execute transactions all or nothing. The command text is parsed, every command is
 * carried out on a copy of the groups, and the copy is saved. Only then does the copy replace the
 * held groups and get mirrored into each menu target. A parse failure is logged as refused, and a
 * failed command or save is logged as failed. In those cases the held groups and the saved file
 * stay as they were.
 */
#include "service.h"

#include "lumitra/platform/environment.h"

#include <cstdio>

namespace lumitra::progman {

Service::Service(Paths paths, Groups groups, std::vector<MenuTarget> menus, std::filesystem::path progmanProgram,
                 std::filesystem::path environmentRoot)
    : paths_(std::move(paths)),
      groups_(std::move(groups)),
      menus_(std::move(menus)),
      progmanProgram_(std::move(progmanProgram)),
      environmentRoot_(std::move(environmentRoot)) {}

bool Service::acceptTopic(std::string_view, std::string_view topic) {
    // The service name is ignored; only the topic is checked, case-insensitively.
    return platform::equalsIgnoreCase(topic, kTopicName);
}

platform::DdeAck Service::execute(const platform::DdeServer::ExecuteRequest& request) {
    std::string_view data(reinterpret_cast<const char*>(request.data.data()), request.data.size());
    auto parsed = parseCommands(data);
    if (auto* error = std::get_if<ParseError>(&parsed)) {
        logExecute(paths_, data, Outcome::Refused, error->reason);
        return platform::DdeAck::NotProcessed;
    }
    Groups changed = groups_;
    if (auto failure = carryOutAll(changed, std::get<std::vector<Command>>(parsed))) {
        logExecute(paths_, data, Outcome::Failed, *failure);
        return platform::DdeAck::NotProcessed;
    }
    if (auto error = saveGroups(paths_, changed)) {
        logExecute(paths_, data, Outcome::Failed, error->reason);
        return platform::DdeAck::NotProcessed;
    }
    groups_ = std::move(changed);
    logExecute(paths_, data, Outcome::Done);
    // Mirroring comes after the save, and its errors go only to standard error, so the ack stays
    // Processed even when a menu folder cannot be written.
    mirror();
    return platform::DdeAck::Processed;
}

void Service::mirror() {
    for (const MenuTarget& target : menus_)
        if (auto error = mirrorGroups(groups_, target, progmanProgram_, environmentRoot_))
            std::fprintf(stderr, "progman: %s\n", error->c_str());
}

} // namespace lumitra::progman
