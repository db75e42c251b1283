#pragma once
// The program group: Program Manager command strings, the one-command DDE
// send, and the registration sequence with its status lines.

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace lumitra::setup {

inline constexpr std::string_view kGroupName = "Lumitra ISDN 보조프로그램";
inline constexpr std::string_view kRegisteringStatus = "아이콘 등록 중....";
inline constexpr std::string_view kRegisteredStatus = "환경 설정 완료 .....";

struct GroupItem {
    std::string_view title;
    std::string_view file;
    bool inSystemDirectory;  // else in the install directory
};
extern const std::array<GroupItem, 5> kGroupItems;

// The command strings.
std::string createGroupCommand(std::string_view name, std::string_view groupFile = {});
std::string deleteGroupCommand(std::string_view name);
std::string showGroupCommand(std::string_view name, unsigned showCommand);
std::string addItemCommand(std::string_view commandLine, std::string_view title, std::string_view iconPath = {},
                           unsigned iconIndex = 0);
std::string deleteItemCommand(std::string_view name);
std::string replaceItemCommand(std::string_view name);
std::string reloadGroupCommand(std::string_view name);
std::string exitProgmanCommand(bool saveState);

// Sends one command: true when it was sent (a conversation with "PROGMAN"
// was established), whatever the transaction's outcome.
using CommandSender = std::function<bool(const std::string& command)>;

// Sends a command to Program Manager over DDE: a fresh instance and
// conversation, one execute with a time-out of 1000 ms, then disconnect and
// release.
bool sendToProgramManager(const std::string& command);

// The registration sequence. `showStatus` writes the progress dialog's
// status line. Always reports success, also when Program Manager is not
// there (its failures are not the user's to see).
bool registerProgramGroup(const CommandSender& send, std::string_view systemDirectory,
                          std::string_view installDirectory,
                          const std::function<void(std::string_view)>& showStatus);

} // namespace lumitra::setup
