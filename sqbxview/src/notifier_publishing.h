#pragma once
// Publishes the notifier's window under "LumitraCallWaiting" with its
// controls and commands, so the link agent can find and drive it, and every
// dialog it opens (the About box) under its own title.

namespace lumitra::sqbxview {

class CallWaitingDialog;

void publishNotifier(CallWaitingDialog& dialog);

} // namespace lumitra::sqbxview
