#pragma once
// The installer's whole flow, as the program's start-up runs it: the logo
// window, the directory dialog, the copy loop under the progress dialog, the
// program group and the closing message. No event loop is entered besides
// the dialogs' own and the copy loop's draining of pending events.

namespace lumitra::platform {
class Environment;
}

namespace lumitra::setup {

// Runs the installation with the files of the program's own directory.
// Returns the program's exit status (0: the flow ran to its end, whatever
// the user chose).
int runInstaller(const platform::Environment& environment);

} // namespace lumitra::setup
