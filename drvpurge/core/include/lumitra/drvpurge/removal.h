#pragma once
// Removal of one model's driver installation: its registry keys, modem and
// manual-install entries, files and INF copies, in the order of its removal
// plan. Plain C++; the dialog shows the messages the removal asks for.

#include "lumitra/footprint/locations.h"

#include <functional>
#include <string_view>
#include <vector>

namespace lumitra::drvpurge {

using footprint::DriverModel;

// The remover's model index (its radio buttons' order of selection):
// 0 QBX310D, 1 QBX330DX, 2 QBX320D, 3 QP9000DLX, 4 QBX150D.
inline constexpr int kModelIndexCount = 5;
DriverModel modelOfIndex(int index);
int indexOfModel(DriverModel model);

// The remover's messages by their string-table ids.
namespace message {
inline constexpr int kCannotDelete = 102;       // exclamation
inline constexpr int kRestartQuestion = 103;    // Yes/No, question
inline constexpr int kRestartQuestion310 = 104; // the same text, after a QBX310D
inline constexpr int kAlreadyDeleted310 = 105;  // exclamation
inline constexpr int kAlreadyDeleted = 106;     // the same text, for the other models
} // namespace message
std::string_view messageText(int id);

struct RemovalPlan {
    DriverModel model;
    // Deleted in this order, each with its whole tree.
    std::vector<std::string_view> keys;
    // The key whose failed deletion is reported, and with which message.
    std::string_view watchedKey;
    int watchedMessage;
    // Deleted in this order.
    std::vector<footprint::FootprintFile> files;
};
RemovalPlan planOf(DriverModel model);

// The question asked once a model is removed: 104 after a QBX310D, else 103.
int restartQuestionAfter(DriverModel model);

// Runs the model's removal plan. Messages go to show (an exclamation box),
// except those silent mode leaves out: the watched key's message and a
// front-panel manager that cannot be deleted.
void removeModel(DriverModel model, bool silent, const std::function<void(int messageId)>& show);

// The removal confirmed by the user (button 실  행), up to the restart
// question's answer: removes the model, asks, and resets the dial-up
// adapter's packet size unless Windows 95 runs. Returns whether the user
// wants Windows restarted.
bool removeInteractively(DriverModel model, const std::function<void(int messageId)>& show,
                         const std::function<bool(int questionId)>& ask);

// The silent removal: the QBX320D, then the QBX330DX, without any question.
void removeSilently(const std::function<void(int messageId)>& show);

// The restart request made when the user answers Yes: shut down and reboot.
inline constexpr unsigned kRestartFlags = 3;

} // namespace lumitra::drvpurge
