#pragma once
// Ends the Qt event loop on SIGTERM, SIGINT and SIGHUP, so that a killed
// stand-in still takes its connection down in order (the registration's
// destructor runs after the loop returns).

namespace dialup {

// Installs the handlers; call once, after the application object exists.
// Returns false when the wake-up pipe cannot be made.
bool quitApplicationOnSignals();

} // namespace dialup
