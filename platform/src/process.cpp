/*
 * Process-level services that work in Windows paths, all through Environment::current(), so the
 * first use creates the root folders. startProgram resolves the path, can fall back to a
 * same-named built program without ".exe", and spawns it with a detached reaper thread. Restart
 * requests are appended to a log under the root, and debug text goes to stderr only when
 * LUMITRA_DEBUG is set.
 */
#include "lumitra/platform/process.h"

#include "lumitra/platform/environment.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace lumitra::platform {

namespace fs = std::filesystem;

namespace {

bool isExecutableFile(const fs::path& path) {
    struct stat info {};
    // Only a regular file that this process may execute qualifies; directories and unreadable
    // links fail the stat or S_ISREG test.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// "NAME.EXE" in a directory of our built programs names the program "name".
std::optional<fs::path> builtProgramFor(const fs::path& requested) {
    std::string name = requested.filename().string();
    std::string folded = foldCase(name);
    // Only a trailing ".exe" in any case is removed, and a name that is just ".exe" is kept, so
    // NOTEPAD.EXE yields the candidate "notepad" in the same directory.
    if (folded.size() > 4 && folded.ends_with(".exe"))
        folded.resize(folded.size() - 4);
    fs::path candidate = requested.parent_path() / folded;
    if (isExecutableFile(candidate))
        return candidate;
    return std::nullopt;
}

std::vector<std::string> splitArguments(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream stream{std::string(text)};
    // Words are split on whitespace only, so quote characters are passed through as part of the
    // words.
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

} // namespace

std::string modulePath() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // If /proc/self/exe cannot be read, the root "/" is converted, giving "Z:\".
    return Environment::current().windowsPathOf(ec ? fs::path("/") : self);
}

bool startProgram(std::string_view windowsPath, std::string_view arguments) {
    auto resolved = Environment::current().resolve(windowsPath);
    if (!resolved)
        return false;
    fs::path program = *resolved;
    // The resolved file is used when executable; otherwise the folded name without ".exe" is tried
    // before giving up.
    if (!isExecutableFile(program)) {
        auto built = builtProgramFor(program);
        if (!built)
            return false;
        program = *built;
    }

    std::vector<std::string> words = splitArguments(arguments);
    // argv points into argv0 and words, which stay alive until posix_spawn has copied the
    // arguments.
    std::vector<char*> argv;
    std::string argv0 = program.string();
    argv.push_back(argv0.data());
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    // The child gets this process's environment through environ, and argv[0] is the Linux path of
    // the program actually run.
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // The caller does not wait; a small reaper keeps the child from lingering
    // as a zombie while this program runs.
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

void requestRestart(unsigned flags) {
    const Environment& environment = Environment::current();
    std::ofstream log(environment.root() / "restart-requests", std::ios::app);
    char line[160];
    // Each line holds the time in seconds, the flags in hex and the process id. An unopenable log
    // simply discards the write.
    std::snprintf(line, sizeof line, "%lld flags=0x%x pid=%d\n", static_cast<long long>(std::time(nullptr)), flags,
                  static_cast<int>(::getpid()));
    log << line;
}

void debugOutput(std::string_view text) {
    // The variable is read once on the first call; setting it later has no effect.
    static const bool enabled = std::getenv("LUMITRA_DEBUG") != nullptr;
    if (enabled)
        std::fwrite(text.data(), 1, text.size(), stderr);
}

} // namespace lumitra::platform
