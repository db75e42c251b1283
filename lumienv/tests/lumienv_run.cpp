#include "lumienv_run.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace fs = std::filesystem;

fs::path makeTempRoot() {
    char pattern[] = "/tmp/lumienv-test-XXXXXX";
    if (!::mkdtemp(pattern))
        throw std::runtime_error("mkdtemp");
    return fs::path(pattern);
}

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

LumienvResult runLumienv(const fs::path& root, const std::vector<std::string>& args) {
    const char* binDir = std::getenv("LUMITRA_BIN_DIR");
    fs::path program = fs::path(binDir ? binDir : ".") / "lumienv";
    // What it prints goes to files beside the run, not into the environment,
    // which may not exist yet.
    fs::path scratch = makeTempRoot();
    fs::path outFile = scratch / "out", errFile = scratch / "err";

    std::vector<std::string> words{program.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    std::vector<std::string> environment{"LUMITRA_ROOT=" + root.string()};
    for (char** entry = environ; *entry; ++entry)
        if (std::string(*entry).rfind("LUMITRA_ROOT=", 0) != 0)
            environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    LumienvResult result;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = readFile(outFile);
    result.err = readFile(errFile);
    fs::remove_all(scratch);
    return result;
}
