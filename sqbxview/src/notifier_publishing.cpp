/*
 * Gives the notice and the two hidden buttons the ids that other programs address, then turns the
 * toggle and end commands into clicks on those buttons, and then publishes the window.
 */
#include "notifier_publishing.h"

#include "call_waiting_dialog.h"
#include "resource_ids.h"

#include "lumitra/platform/qt/window.h"

#include <QLabel>
#include <QPushButton>

namespace lumitra::sqbxview {

namespace qt = platform::qt;

void publishNotifier(CallWaitingDialog& dialog) {
    qt::setControlId(dialog.notice(), kNoticeTextId);
    qt::setControlId(dialog.toggleButton(), kToggleCommand);
    qt::setControlId(dialog.endButton(), kEndCommand);

    // The buttons are hidden; the commands press them all the same.
    qt::setCommandHandler(&dialog, [&dialog](int id) {
        // Ids other than these two commands make the handler return false, and the notice's 1000
        // is one of them.
        if (id == kToggleCommand)
            dialog.toggleButton()->click();
        else if (id == kEndCommand)
            dialog.endButton()->click();
        else
            return false;
        return true;
    });
    qt::installWindowPublisher();
    qt::publishWindow(&dialog);
}

} // namespace lumitra::sqbxview
