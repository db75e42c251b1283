/*
 * Builds Program Manager DDE command strings and runs the sequence that registers the program
 * group. Every command goes through bracketed, which writes [Name(arg,...)] and caps the length.
 * sendToProgramManager opens a conversation for one command and logs the result.
 * registerProgramGroup takes the sender as a parameter, so tests can record the commands instead
 * of sending them. Only the result of CreateGroup decides whether the items are added.
 */
#include "lumitra/setup/program_group.h"

#include "lumitra/setup/installation.h"

#include "lumitra/facts/files.h"
#include "lumitra/platform/dde.h"
#include "lumitra/platform/process.h"

namespace lumitra::setup {

// Only the first item's file is looked for in the system directory. The others come from the
// install directory.
const std::array<GroupItem, 5> kGroupItems = {{
    {"Lumitra 관리자", facts::kPanelProgram, true},
    {"Lumitra Driver 제거", facts::kDriverRemoverProgram, false},
    {"Lumitra 설치확인", facts::kCheckerProgram, false},
    {"Lumitra Firmware Upgrade", facts::kUpgradeProgram, false},
    {"Lumitra ReadMe", kReadMeFile, false},
}};

namespace {

constexpr std::string_view kProgmanService = "PROGMAN";
constexpr std::chrono::milliseconds kExecuteTimeout{1000};
// Each command goes into a buffer of this size, terminator included.
constexpr size_t kCommandBuffer = 256;

// Arguments are joined with commas exactly as given, with no quoting added.
std::string bracketed(std::string_view name, std::initializer_list<std::string_view> arguments) {
    std::string command = "[" + std::string(name) + "(";
    bool first = true;
    for (std::string_view argument : arguments) {
        if (!first)
            command += ",";
        command += argument;
        first = false;
    }
    command += ")]";
    // Anything beyond 255 characters is cut, so a long command also loses its closing ")]".
    if (command.size() > kCommandBuffer - 1)
        command.resize(kCommandBuffer - 1);
    return command;
}

// Only the low 16 bits are kept: 0x10001 becomes "1" and 0x10002 becomes "2".
std::string masked(unsigned value) {
    return std::to_string(value & 0xFFFFu);
}

} // namespace

std::string createGroupCommand(std::string_view name, std::string_view groupFile) {
    // An empty groupFile selects the one-argument form, with no trailing comma.
    if (groupFile.empty())
        return bracketed("CreateGroup", {name});
    return bracketed("CreateGroup", {name, groupFile});
}

std::string deleteGroupCommand(std::string_view name) {
    return bracketed("DeleteGroup", {name});
}

std::string showGroupCommand(std::string_view name, unsigned showCommand) {
    return bracketed("ShowGroup", {name, masked(showCommand)});
}

std::string addItemCommand(std::string_view commandLine, std::string_view title, std::string_view iconPath,
                           unsigned iconIndex) {
    // Without an icon path the icon index is dropped too, giving the two-argument form.
    if (iconPath.empty())
        return bracketed("AddItem", {commandLine, title});
    return bracketed("AddItem", {commandLine, title, iconPath, masked(iconIndex)});
}

std::string deleteItemCommand(std::string_view name) {
    return bracketed("DeleteItem", {name});
}

std::string replaceItemCommand(std::string_view name) {
    return bracketed("ReplaceItem", {name});
}

std::string reloadGroupCommand(std::string_view name) {
    return bracketed("ReloadGroup", {name});
}

std::string exitProgmanCommand(bool saveState) {
    return bracketed("ExitProgman", {saveState ? "1" : "0"});
}

bool sendToProgramManager(const std::string& command) {
    platform::DdeInstance instance;
    platform::DdeError error = platform::DdeError::None;
    // Both the service and the topic are PROGMAN. A null conversation means no server answered,
    // and error says why.
    auto conversation = instance.connect(kProgmanService, kProgmanService, &error);
    if (!conversation) {
        platform::debugOutput("setup: not sent " + command + ": " + platform::toString(error) + "\n");
        return false;
    }
    // The transaction's outcome is not examined: a command the shell refused
    // was still sent.
    platform::DdeExecuteResult result = conversation->executeCommand(command, kExecuteTimeout);
    // The log shows the acknowledgement when the transaction completed, and the DDE error
    // otherwise.
    platform::debugOutput("setup: sent " + command + ": " +
                          (result.error == platform::DdeError::None ? platform::toString(result.ack)
                                                                    : platform::toString(result.error)) +
                          "\n");
    return true;
}

bool registerProgramGroup(const CommandSender& send, std::string_view systemDirectory,
                          std::string_view installDirectory,
                          const std::function<void(std::string_view)>& showStatus) {
    // An earlier installation's group goes first.
    send(deleteGroupCommand(kGroupName));
    showStatus(kRegisteringStatus);
    // Only CreateGroup's answer gates the rest. When it was not sent, ShowGroup and all ten item
    // commands are skipped, leaving just the delete, the create and the exit.
    if (send(createGroupCommand(kGroupName))) {
        send(showGroupCommand(kGroupName, 1));
        for (const GroupItem& item : kGroupItems) {
            std::string commandLine = joinPath(item.inSystemDirectory ? systemDirectory : installDirectory, item.file);
            // Each item is first deleted by its file name, then added with its full path and
            // title. The result of each send is ignored.
            send(deleteItemCommand(item.file));
            send(addItemCommand(commandLine, item.title));
        }
    }
    // The exit command is sent whether or not the group was created.
    send(exitProgmanCommand(true));
    showStatus(kRegisteredStatus);
    // Returns true even when no command reached Program Manager.
    return true;
}

} // namespace lumitra::setup
