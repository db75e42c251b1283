// lumienv does by hand what Windows, Plug and Play and the terminal's driver
// installation would have done for the programs: create an environment, read
// and write its registry, map serial ports, install a terminal, and find and
// drive published windows.

#include "commands.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

namespace lumitra::lumienv {

namespace {

// Printed verbatim for --help, -h or help. It is the only place the exit statuses, the KEY, TITLE
// and CONTROL forms and each command's options are described together, so it has to follow the
// commands' own checks and return values.
const char* const kHelp = R"(usage: lumienv COMMAND [ARGS]

The environment is the directory named by LUMITRA_ROOT (default
$XDG_DATA_HOME/lumitra or ~/.local/share/lumitra); it is created on first use.

Environment
  init                          create the environment (and print its root)
  com COMn DEVICE               map serial port COMn (1-4) to a Linux device
  install-terminal MODEL COMn   leave the keys the terminal's installation leaves:
                                "Connected TA" and the hardware keys of instances 0
                                and 1 with "PORTNAME" and "AttachedTo" = COMn.
                                MODEL is a model code (330, 320, 310, 190, 150)
                                or a model name (QBX330DX, QBX320D, QBX310D,
                                QP9000DLX, QBX150D)
  windows-version 95|98|OTHER   write the Windows version ("init" writes 98)
  install-driver MODEL [--pnp] [--manual] [--old] [--modems N] [--inf-copies N]
                                leave the model's driver installation: its files in
                                C:\WINDOWS\SYSTEM (the suite's tools as copies of
                                the built programs), its INF and N copies oemK.inf
                                (default 1), its driver key, N modem entries
                                (default 2); --pnp its Plug and Play key, --manual
                                a manual-install entry, --old the old driver's keys
  install-dialup [--no-tcpip] [--no-adapter] [--missing FILE]...
                                leave dial-up networking: the dial-up adapter's
                                keys, TCP/IP and the files PPPMAC.VXD, RASAPI32.DLL,
                                RNANP.DLL and NETTRANS.INF, less those left out

Registry (KEY is HKEY_LOCAL_MACHINE\... or HKEY_CURRENT_USER\..., or HKLM\, HKCU\)
  reg import FILE               import a .reg file (REGEDIT4 or version 5.00)
  reg export [KEY] [--regedit4] [-o FILE]
                                export KEY (or everything) as a .reg file; version
                                5.00 (UTF-16) by default, --regedit4 for REGEDIT4
  reg query KEY [VALUE]         print a key's values and subkeys, or one value
                                ("@" or "" is the default value)
  reg set KEY VALUE TYPE DATA   TYPE: REG_SZ, REG_EXPAND_SZ, REG_DWORD (decimal or
                                0x hex), REG_BINARY (hex bytes, "01,ff" or "01ff")
  reg delete KEY [VALUE]        delete a key with its subkeys, or one value

Windows (TITLE is the exact title; see below for windows sharing a title)
  windows                       list published windows: pid, title; the most
                                recently published first
  wait TITLE [--timeout MS]     wait until a window with TITLE exists
  send TITLE ID [--post] [--timeout MS]
                                send command ID, as a click of that control; waits
                                until the window has handled it (--post: only until
                                it is queued)
  text TITLE CONTROL            print a control's text
  set TITLE CONTROL VALUE       set a control as a person would: an edit's text, a
                                check box's or radio button's check (1 or 0), a
                                combo or list box's selected position (0-based), a
                                slider's position, a property sheet's or tab
                                control's page (0-based)
  controls TITLE                list every control: page, id, kind, enabled,
                                checked, visible, value, text
  state TITLE                   print how the window stands on the screen, e.g.
                                "visible=1 topmost=1 active=0 x=630 y=20 width=150
                                height=45 screen=800x600 minimized=0" (x, y, width
                                and height inside its frame; a hidden window keeps
                                its place)
  activate TITLE                bring the window to the foreground
  close TITLE                   close the window

Several windows may share one title (a program's main window and the dialog
above it). TITLE finds the one published last, as FindWindow finds the
top-most; TITLE#N picks the N-th window of that title in the order of
"lumienv windows" (TITLE#1 is the one TITLE finds), and TITLE@ID the most
recent window of that title that has a control ID. These forms apply only
when no window has the text itself as its title.

CONTROL is a control id ("1005"), or PAGE:ID ("2:1005") for the control on
page PAGE (1-based) of a property sheet, where ids repeat from page to page.
A plain id looks outside the pages first, then on the page shown, then on the
first page that has it. A message box's text is control 65535; its buttons are
OK 1, Cancel 2, Yes 6, No 7.

Exit status: 0 done, 1 failed, 2 bad arguments, 3 no such registry key or
value, 4 no such window, 5 no such control or value refused, 6 the window's
program did not answer in time.
)";

} // namespace

// Shared by every command. The message goes to stderr with a pointer to --help, and the
// bad-arguments status is returned, so a caller can simply return usageError(...).
int usageError(const std::string& message) {
    std::fprintf(stderr, "lumienv: %s\n(see lumienv --help)\n", message.c_str());
    return kUsage;
}

} // namespace lumitra::lumienv

// Dispatches on the first argument. Help words print kHelp, a name in the table runs its command
// with the words that follow, and anything else is a usage error.
int main(int argc, char** argv) {
    using namespace lumitra::lumienv;
    // A bare invocation fails as a usage error; it does not print help.
    if (argc < 2)
        return usageError("no command given");
    std::string command = argv[1];
    // Help is checked before the table lookup, so these words need no entry in the table.
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kHelp, stdout);
        return kOk;
    }
    // Names match exactly and case-sensitively. std::function lets all the command functions share
    // one map type.
    const std::map<std::string, std::function<int(const Arguments&)>> commands = {
        {"init", commandInit},
        {"reg", commandRegistry},
        {"com", commandCom},
        {"install-terminal", commandInstallTerminal},
        {"windows-version", commandWindowsVersion},
        {"install-driver", commandInstallDriver},
        {"install-dialup", commandInstallDialup},
        {"windows", commandWindows},
        {"wait", commandWait},
        {"send", commandSend},
        {"text", commandText},
        {"set", commandSet},
        {"controls", commandControls},
        {"state", commandState},
        {"activate", commandActivate},
        {"close", commandClose},
    };
    auto found = commands.find(command);
    if (found == commands.end())
        return usageError("unknown command \"" + command + "\"");
    // Skips the program name and the command word; the command sees only its own arguments, as
    // std::strings.
    Arguments args(argv + 2, argv + argc);
    // The command's return value becomes the process's exit status.
    return found->second(args);
}
