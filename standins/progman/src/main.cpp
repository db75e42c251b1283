// progman: the Program Manager stand-in. It serves the DDE service "PROGMAN"
// that installers send their group and item commands to, keeps the groups in
// the environment, lists them, and starts their items.

#include "groups.h"
#include "menu_entries.h"
#include "service.h"
#include "store.h"

#include "lumitra/platform/dde.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/process.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace platform = lumitra::platform;
using namespace lumitra::progman;

// Match the exit statuses listed in kUsage.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char* const kUsage = R"(usage: progman COMMAND

  serve [--user-menu]   serve the DDE service PROGMAN until ended (SIGTERM, SIGINT,
                        SIGHUP); --user-menu also mirrors the groups into the
                        user's own menu ($XDG_DATA_HOME/applications)
  list                  print the groups, each followed by its items
                        (tab, title, tab, command line)
  start GROUP TITLE     start the item TITLE of group GROUP as the shell would
  --help                this text

The groups live in the environment (LUMITRA_ROOT): progman/groups.txt, with the
log of every command received in progman/progman.log and the menu entries in
progman/applications/.

Exit status: 0 done, 1 failed, 2 bad command line.
)";

// Points at the server only while serve runs it, so the signal handler has something to stop;
// after run returns it is null and a signal does nothing.
platform::DdeServer* runningServer = nullptr;

void stopOnSignal(int) {
    if (runningServer)
        runningServer->stop();
}

fs::path ownProgram() {
    std::error_code error;
    // Read from the Linux /proc link; when that fails the bare name is used, and the menu entries'
    // env then finds progman by PATH.
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path("progman") : self;
}

// Prints the store's reason and yields nullopt; every caller then exits with kExitFailed.
std::optional<Groups> loadOrReport(const Paths& paths) {
    auto loaded = loadGroups(paths);
    if (auto* error = std::get_if<StoreError>(&loaded)) {
        std::fprintf(stderr, "progman: %s\n", error->reason.c_str());
        return std::nullopt;
    }
    return std::get<Groups>(std::move(loaded));
}

// The user's own menu folder, with file names that tell this environment's
// entries from any other's.
MenuTarget userMenu(const platform::Environment& environment) {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // XDG_DATA_HOME when set and non-empty, else $HOME/.local/share, else /.local/share without
    // HOME; HOME=/home/a gives /home/a/.local/share/applications.
    fs::path base = dataHome && *dataHome ? fs::path(dataHome) : fs::path(home ? home : "/") / ".local/share";
    // The environment tag in the prefix matters because mirrorGroups removes files with its prefix
    // that it did not write, so environments sharing this folder leave each other's entries alone.
    return {base / "applications", "lumitra-progman-" + environment.tag() + "-"};
}

int serve(bool intoUserMenu) {
    const platform::Environment& environment = platform::Environment::current();
    Paths paths(environment.root());
    auto groups = loadOrReport(paths);
    if (!groups)
        return kExitFailed;
    // The environment's own applications folder is always mirrored, with the plain prefix.
    std::vector<MenuTarget> menus{{paths.applications, "lumitra-progman-"}};
    if (intoUserMenu)
        menus.push_back(userMenu(environment));
    Service service(paths, std::move(*groups), menus, ownProgram(), environment.root());

    platform::DdeServer server(service);
    // Set before the handlers are installed, so a signal arriving at any later point finds the
    // server.
    runningServer = &server;
    struct sigaction action {};
    action.sa_handler = stopOnSignal;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signalNumber, &action, nullptr);

    // On failure the function returns before mirror, so no menu entries appear for a service that
    // is not there.
    platform::DdeError error = server.registerService(kServiceName);
    if (error != platform::DdeError::None) {
        std::fprintf(stderr, "progman: cannot serve %s: %s\n", std::string(kServiceName).c_str(),
                     platform::toString(error));
        return kExitFailed;
    }
    // The menu folder appears once the service is there, so a script can
    // wait for it.
    service.mirror();
    server.run();
    // Cleared once run returns, before the server is destroyed at the end of the scope.
    runningServer = nullptr;
    return kExitOk;
}

int list() {
    auto groups = loadOrReport(Paths(platform::Environment::current().root()));
    if (!groups)
        return kExitFailed;
    for (const Group& group : groups->groups) {
        std::printf("%s\n", group.name.c_str());
        for (const Item& item : group.items)
            std::printf("\t%s\t%s\n", item.title.c_str(), item.commandLine.c_str());
    }
    return kExitOk;
}

int start(std::string_view groupName, std::string_view title) {
    const platform::Environment& environment = platform::Environment::current();
    auto groups = loadOrReport(Paths(environment.root()));
    if (!groups)
        return kExitFailed;
    // Group names match case-insensitively, as in the shell; only the first item whose title
    // matches is tried below.
    const Group* group = groups->find(groupName);
    if (!group) {
        std::fprintf(stderr, "progman: no group %s\n", std::string(groupName).c_str());
        return kExitFailed;
    }
    for (const Item& item : group->items) {
        if (!platform::equalsIgnoreCase(item.title, title))
            continue;
        // The command line is a program's path, perhaps followed by arguments.
        std::string_view line = item.commandLine;
        size_t space = line.find(' ');
        // The whole line is tried first so program paths containing spaces still start; only then
        // is it split at the first space, e.g. "C:\APPS\EDIT.EXE A.TXT" becomes program
        // "C:\APPS\EDIT.EXE" with "A.TXT".
        bool started = platform::startProgram(line) ||
                       (space != std::string_view::npos && platform::startProgram(line.substr(0, space), line.substr(space + 1)));
        if (started)
            return kExitOk;
        // Used only to choose the message: a line naming an existing regular file is reported as a
        // document.
        auto file = environment.resolve(line);
        if (file && fs::is_regular_file(*file))
            std::fprintf(stderr, "progman: %s is a document, not a program: %s\n", item.commandLine.c_str(),
                         file->c_str());
        else
            std::fprintf(stderr, "progman: cannot start %s\n", item.commandLine.c_str());
        return kExitFailed;
    }
    std::fprintf(stderr, "progman: no item %s in %s\n", std::string(title).c_str(), group->name.c_str());
    return kExitFailed;
}

int usage(const char* message) {
    std::fprintf(stderr, "progman: %s\n\n%s", message, kUsage);
    return kExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    // argv[0] is skipped; words holds only the command and its arguments.
    std::vector<std::string_view> words(argv + 1, argv + argc);
    if (words.empty())
        return usage("no command");
    if (words[0] == "--help" || words[0] == "-h") {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (words[0] == "serve") {
        if (words.size() == 1)
            return serve(false);
        if (words.size() == 2 && words[1] == "--user-menu")
            return serve(true);
        return usage("usage: serve [--user-menu]");
    }
    if (words[0] == "list")
        return words.size() == 1 ? list() : usage("usage: list");
    if (words[0] == "start")
        return words.size() == 3 ? start(words[1], words[2]) : usage("usage: start GROUP TITLE");
    return usage("unknown command");
}
