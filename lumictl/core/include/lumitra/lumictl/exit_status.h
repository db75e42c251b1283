#pragma once
// lumictl's exit statuses, in the manner of sysexits.h, so a script can tell
// a mistake on its own command line from a terminal that is busy or absent.

namespace lumitra::lumictl {

enum ExitStatus : int {
    kExitOk = 0,            // done; `check`: the PC is ready
    kExitNotReady = 1,      // `check`: the PC is not ready for the terminal
    kExitUsage = 64,        // bad command line, unknown setting, value out of range
    kExitDataError = 65,    // a record file that is damaged or made for another model
    kExitNoInput = 66,      // a file that cannot be read (record file, image)
    kExitUnavailable = 69,  // terminal not installed, port busy, no answer, driver not served
    kExitSoftware = 70,     // an internal error
    kExitCantCreate = 73,   // the record file cannot be written
    kExitIoError = 74,      // the line failed during a transfer
    kExitTryAgain = 75,     // the terminal refused for now (telephone in use), or an
                            // upgrade stopped with the terminal in its loader: resume it
    kExitProtocol = 76,     // the terminal answered ERROR2, ERROR3 or something unknown
    kExitNoPermission = 77, // wrong upgrade password, or the upgrade not confirmed
};

} // namespace lumitra::lumictl
