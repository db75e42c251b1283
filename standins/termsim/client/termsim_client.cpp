/*
 * Starts the terminal simulator as a child process and talks to it through its control socket.
 * start builds the child's arguments and environment, forks with a pipe's write end as the child's
 * standard output, and waits for two lines naming the device and the control socket. Only then is
 * a Simulator returned. Each control request goes through sendControlRequest to the socket read at
 * start. Stopping sends SIGTERM, waits on a pidfd or by polling, falls back to SIGKILL, and then
 * resets the pid and pidfd.
 */
#include "termsim_client.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace termsim {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kControlTimeout{5000};

// Stores the text only when the caller asked for it, since error may be null.
bool fail(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
    return false;
}

// Clamped at zero so poll gets 0, which returns at once, rather than a negative value, which would
// wait without limit.
int millisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Copies the parent's environment without any variable the launch overrides, then appends the
// overrides. With LUMITRA_ROOT overridden, the parent's LUMITRA_ROOT is dropped and
// "LUMITRA_ROOT=<value>" is added at the end.
std::vector<std::string> childEnvironment(const Launch& launch) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view variable = *entry;
        std::string_view name = variable.substr(0, variable.find('='));
        bool replaced = false;
        for (const auto& [overrideName, value] : launch.environment)
            replaced = replaced || name == overrideName;
        if (!replaced)
            variables.emplace_back(variable);
    }
    for (const auto& [name, value] : launch.environment)
        variables.push_back(name + "=" + value);
    return variables;
}

// The pointers point into texts, so texts must stay alive and unchanged while they are used. The
// final null ends the list, as execve requires.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reads lines from fd until count lines have come, the writer closes it or
// the deadline passes.
std::vector<std::string> readLines(int fd, size_t count, Clock::time_point deadline) {
    // Keeps a partial line here between reads; bytes after the last wanted line are discarded.
    // poll waits only as long as the deadline leaves, and EINTR restarts the wait.
    std::string input;
    std::vector<std::string> lines;
    while (lines.size() < count) {
        pollfd entry{fd, POLLIN, 0};
        int ready = ::poll(&entry, 1, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[512];
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        input.append(buffer, static_cast<size_t>(got));
        size_t end;
        while (lines.size() < count && (end = input.find('\n')) != std::string::npos) {
            lines.push_back(input.substr(0, end));
            input.erase(0, end + 1);
        }
    }
    return lines;
}

} // namespace

std::filesystem::path defaultProgram() {
    const char* directory = std::getenv("LUMITRA_BIN_DIR");
    // An unset or empty LUMITRA_BIN_DIR falls back to the current directory.
    return std::filesystem::path(directory && *directory ? directory : ".") / "termsim";
}

std::unique_ptr<Simulator> Simulator::start(const Launch& launch, std::string* error) {
    std::filesystem::path program = launch.program.empty() ? defaultProgram() : launch.program;
    std::vector<std::string> argumentTexts{program.string()};
    argumentTexts.insert(argumentTexts.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<std::string> environmentTexts = childEnvironment(launch);
    std::vector<char*> argv = pointersTo(argumentTexts);
    std::vector<char*> envp = pointersTo(environmentTexts);

    int output[2];
    // O_CLOEXEC keeps both pipe ends out of the new program; only the standard output copy made by
    // dup2 survives exec, because dup2 clears that flag on the copy.
    if (::pipe2(output, O_CLOEXEC) != 0) {
        fail(error, std::string("cannot create a pipe: ") + std::strerror(errno));
        return nullptr;
    }
    // Read before fork so the child can tell whether its parent ended before the death signal was
    // set.
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        fail(error, std::string("cannot fork: ") + std::strerror(errno));
        ::close(output[0]);
        ::close(output[1]);
        return nullptr;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that ended between fork and prctl would have left the child re-parented, and
        // the child would never get the signal, so it exits at once.
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(output[1], STDOUT_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(output[1]);
    std::unique_ptr<Simulator> simulator(new Simulator());
    simulator->pid_ = pid;
    // pidfd_open may fail, for example on kernels without it. processFd_ then stays negative, and
    // awaitExit polls with sleeps instead.
    simulator->processFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // The parent's write end was closed above, so readLines sees end of file when termsim exits
    // early instead of waiting out the whole start timeout.
    std::vector<std::string> lines = readLines(output[0], 2, Clock::now() + launch.startTimeout);
    ::close(output[0]);
    // Both lines must be non-empty. A child that exited or printed too little is stopped and
    // reaped before nothing is returned.
    if (lines.size() < 2 || lines[0].empty() || lines[1].empty()) {
        fail(error, "termsim (" + program.string() + ") did not start; see its standard error");
        simulator->stop(std::chrono::milliseconds(2000));
        return nullptr;
    }
    simulator->device_ = lines[0];
    simulator->controlSocket_ = lines[1];
    return simulator;
}

Simulator::~Simulator() {
    stop();
}

std::optional<ControlReply> Simulator::control(std::string_view request) const {
    return sendControlRequest(controlSocket_, request, kControlTimeout);
}

std::optional<std::string> Simulator::get(std::string_view key) const {
    auto reply = control("get " + std::string(key));
    if (!reply || !reply->ok)
        return std::nullopt;
    return reply->text;
}

bool Simulator::set(std::string_view key, std::string_view value) const {
    auto reply = control("set " + std::string(key) + " " + std::string(value));
    return reply && reply->ok;
}

bool Simulator::fault(std::string_view what) const {
    auto reply = control("fault " + std::string(what));
    return reply && reply->ok;
}

bool Simulator::powerCycle() const {
    auto reply = control("power-cycle");
    return reply && reply->ok;
}

bool Simulator::awaitValue(std::string_view key, std::string_view value, std::chrono::milliseconds timeout) const {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        // get gives nothing on an error, which never equals value, so an unreachable simulator
        // just waits out the timeout.
        if (get(key) == value)
            return true;
        if (Clock::now() >= deadline)
            return false;
        // The state changes on the simulator's own clock; ask again shortly.
        ::usleep(2000);
    }
}

// The exit status once the child has ended, or nothing at the deadline.
std::optional<int> Simulator::awaitExit(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        // WNOHANG returns 0 while the child runs. A child ended by signal N is reported as 128 +
        // N, as a shell would report it.
        pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
        if (reaped == pid_)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // A waitpid error other than EINTR, such as a child that was already reaped, gives up at
        // once.
        if (reaped < 0 && errno != EINTR)
            return std::nullopt;
        if (Clock::now() >= deadline)
            return std::nullopt;
        if (processFd_ >= 0) {
            // The pidfd becomes readable when the child exits, so poll wakes then or at the
            // deadline. Its result is not checked, since waitpid is tried again either way.
            pollfd entry{processFd_, POLLIN, 0};
            ::poll(&entry, 1, millisecondsUntil(deadline));
        } else {
            ::usleep(5000);  // no pidfd on this kernel: look again shortly
        }
    }
}

std::optional<int> Simulator::stop(std::chrono::milliseconds timeout) {
    // An unstarted or already stopped simulator has pid -1, so a second stop, such as the
    // destructor's after an explicit stop, does nothing.
    if (pid_ <= 0)
        return std::nullopt;
    ::kill(pid_, SIGTERM);
    std::optional<int> exitStatus = awaitExit(timeout);
    // After SIGKILL the blocking waitpid reaps the child, so no zombie is left; nothing is still
    // returned, showing that the child had to be killed.
    if (!exitStatus) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (processFd_ >= 0)
        ::close(processFd_);
    processFd_ = -1;
    pid_ = -1;
    return exitStatus;
}

} // namespace termsim
