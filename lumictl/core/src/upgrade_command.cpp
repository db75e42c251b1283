/*
 * Runs the terminal firmware upgrade from the command line. upgrade finds the terminal and fills
 * an UpgradeState with its model, hardware key and loader port. When an image is given, the
 * program directory is pointed at a temporary directory of links to it, then runTransfer takes
 * over. A fresh run checks the password, logs versions, asks for confirmation, checks the image
 * and model, then downloads; a resumed run downloads at once. CommandLineUi turns the upgrade's
 * callbacks into log lines and a stderr progress bar, while InterruptAsStop turns Ctrl-C into a
 * stop request during the download.
 */
#include "lumitra/lumictl/upgrade_command.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <utility>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "lumitra/facts/files.h"
#include "lumitra/lumictl/exit_status.h"
#include "lumitra/lumictl/progress_meter.h"
#include "lumitra/lumictl/terminal_port.h"
#include "lumitra/platform/environment.h"
#include "lumitra/wload30d/detection.h"
#include "lumitra/wload30d/download.h"
#include "lumitra/wload30d/firmware_image.h"
#include "lumitra/wload30d/string_table.h"
#include "lumitra/wload30d/upgrade_flow.h"

namespace lumitra::lumictl {

namespace {

using Clock = std::chrono::steady_clock;
using wload30d::loadString;
namespace text = wload30d::text;

// Written by the signal handler and read through stopRequested, so it must be atomic.
std::atomic<bool> interrupted{false};

extern "C" void onInterrupt(int) { interrupted = true; }

// Ctrl-C asks the transfer to stop while this lives; outside it, Ctrl-C ends
// the program as usual.
class InterruptAsStop {
public:
    InterruptAsStop() {
        // Cleared so that a Ctrl-C from an earlier transfer does not stop this one at once.
        interrupted = false;
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        // SA_RESTART lets reads and writes cut short by the signal resume instead of failing with
        // EINTR.
        action.sa_flags = SA_RESTART;
        // The old action is kept so the destructor can put it back.
        sigaction(SIGINT, &action, &previous_);
    }
    ~InterruptAsStop() { sigaction(SIGINT, &previous_, nullptr); }
    InterruptAsStop(const InterruptAsStop&) = delete;
    InterruptAsStop& operator=(const InterruptAsStop&) = delete;

private:
    struct sigaction previous_ {};
};

// The controlling terminal, for the password and the confirmation.
class ControllingTerminal {
public:
    // /dev/tty reaches the user even when standard streams are redirected; a failed open leaves
    // fd_ negative, which available and ask check.
    ControllingTerminal() : fd_(::open("/dev/tty", O_RDWR | O_CLOEXEC)) {}
    ~ControllingTerminal() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ControllingTerminal(const ControllingTerminal&) = delete;
    ControllingTerminal& operator=(const ControllingTerminal&) = delete;

    bool available() const { return fd_ >= 0; }

    std::optional<std::string> ask(std::string_view question, bool hidden) {
        if (fd_ < 0)
            return std::nullopt;
        // Echo goes off before the question shows, so nothing typed after
        // it can be echoed.
        termios saved{};
        // Echo is turned back on only if the current settings could be read.
        const bool restore = hidden && ::tcgetattr(fd_, &saved) == 0;
        if (restore) {
            termios quiet = saved;
            // Only echo is cleared; TCSAFLUSH also discards input typed before the question.
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            ::tcsetattr(fd_, TCSAFLUSH, &quiet);
        }
        say(question);
        std::string answer;
        char c = 0;
        // Reads byte by byte up to a newline, which is dropped; end of input or a read error
        // returns what was read so far, so Ctrl-D gives an empty answer.
        while (::read(fd_, &c, 1) == 1 && c != '\n')
            answer += c;
        if (restore) {
            ::tcsetattr(fd_, TCSAFLUSH, &saved);
            // With echo off the user's Enter was not shown, so a newline moves past the prompt.
            say("\n");
        }
        return answer;
    }

private:
    void say(std::string_view text) {
        while (!text.empty()) {
            // write may take fewer bytes than given, so the loop sends the rest; an error or zero
            // write gives up silently.
            ssize_t written = ::write(fd_, text.data(), text.size());
            if (written <= 0)
                return;
            text.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    int fd_;
};

// The upgrade's display on a command line.
class CommandLineUi : public wload30d::UpgradeUi {
public:
    CommandLineUi(Output output, bool confirmed, const wload30d::UpgradeState& state)
        : output_(output), confirmed_(confirmed), state_(state), barOnTerminal_(::isatty(STDERR_FILENO) == 1) {}

    ~CommandLineUi() override { clearBar(); }

    void logLine(std::string_view line) override {
        // The bar is erased, the line printed, then the bar redrawn, so log lines and the bar
        // never overlap on one terminal line.
        clearBar();
        output_.out << line << "\n";
        output_.out.flush();
        drawBar();
    }
    void setProgress(int) override {}
    void stepProgress() override {}
    void setPercentText(std::string_view) override {}
    void showPercentText() override {}
    void setRunEnabled(bool) override {}
    void setRerunEnabled(bool enabled) override { leftInLoader_ = enabled; }
    void repaint() override {}
    void checkModelButton(int) override {}
    void showWaitCursor() override {}
    void showArrowCursor() override {}
    void showMessage(std::string_view caption, std::string_view message, wload30d::MessageIcon, bool) override {
        clearBar();
        output_.err << "lumictl: " << (caption.empty() ? "" : std::string(caption) + ": ") << message << std::endl;
    }
    bool confirmUpgrade(std::string_view question) override {
        if (confirmed_)
            return true;
        ControllingTerminal terminal;
        auto answer = terminal.ask(std::string(question) + "\n[y/N] ", false);
        // Only y, Y or yes confirm; any other answer, or no terminal, declines.
        return answer && (*answer == "y" || *answer == "Y" || *answer == "yes");
    }
    void blockAccepted(int blockCount) override {
        if (!started_) {
            // Timing and the total start at the first accepted block, so elapsed time leaves out
            // the preparation.
            started_ = Clock::now();
            progress_.totalBlocks = totalBlocks();
        }
        progress_.blocks = blockCount;
        progress_.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *started_);
        // Off a terminal, a line every ten per cent.
        const int tenth = percentOf(progress_) / 10;
        if (!barOnTerminal_ && tenth != lastTenth_) {
            output_.err << formatProgressLine(progress_) << std::endl;
            lastTenth_ = tenth;
        }
        drawBar();
    }
    bool stopRequested() override { return interrupted; }

    bool leftInLoader() const { return leftInLoader_; }

private:
    // Counts whole blocks in the image file, capped by the memory variant's limit; a file ten and
    // a half blocks long gives 10. No path or no readable size gives 0.
    int totalBlocks() const {
        auto path = wload30d::resolvePath(wload30d::ImagePath(state_));
        std::error_code error;
        auto size = path ? std::filesystem::file_size(*path, error) : 0;
        if (error)
            return 0;
        return std::min(static_cast<int>(size / wload30d::kBlockSize), wload30d::blockLimit(state_.memory));
    }
    void drawBar() {
        if (!barOnTerminal_ || !started_)
            return;
        output_.err << "\r" << formatProgress(progress_) << std::flush;
        barShown_ = true;
    }
    void clearBar() {
        if (!barShown_)
            return;
        // \r returns to column 0 and ESC [K erases to the end of the line.
        output_.err << "\r\033[K" << std::flush;
        barShown_ = false;
    }

    Output output_;
    bool confirmed_;
    // Held by reference, so the UpgradeState must outlive this UI.
    const wload30d::UpgradeState& state_;
    bool barOnTerminal_;
    bool barShown_ = false;
    bool leftInLoader_ = false;
    std::optional<Clock::time_point> started_;
    Progress progress_;
    int lastTenth_ = 0;
};

// A directory on Z: holding the image given on the command line under the
// names the upgrade looks for, removed when done.
class ImageDirectory {
public:
    static std::optional<ImageDirectory> make(const std::filesystem::path& image, int model) {
        std::error_code error;
        // Made absolute so the links still reach the image from the temporary directory.
        const auto absolute = std::filesystem::absolute(image, error);
        if (error || !std::filesystem::is_regular_file(absolute, error))
            return std::nullopt;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "lumictl-image-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, so pattern then holds the created directory's
        // path.
        if (!::mkdtemp(pattern.data()))
            return std::nullopt;
        // Owned at once so any failed link below still removes the directory.
        ImageDirectory directory(pattern);
        // One link per memory variant, so the image is found under either variant's name; a name
        // both share is linked only once.
        for (auto variant : {wload30d::MemoryVariant::Standard, wload30d::MemoryVariant::FourMegabytes}) {
            const auto link = directory.path_ / std::string(wload30d::imageFileName(model, variant));
            if (!std::filesystem::exists(link, error))
                std::filesystem::create_symlink(absolute, link, error);
            if (error)
                return std::nullopt;
        }
        return directory;
    }
    // The moved-from object keeps an empty path, so only one destructor removes the directory.
    ImageDirectory(ImageDirectory&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    ImageDirectory& operator=(ImageDirectory&& other) noexcept {
        // The old directory goes to other and is removed when other is destroyed.
        std::swap(path_, other.path_);
        return *this;
    }
    ~ImageDirectory() {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    std::string windowsPath() const { return platform::Environment::current().windowsPathOf(path_); }

private:
    explicit ImageDirectory(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

// Keeps the 4M choice and the image path so the resumed run uses the same image; FourMegabytes
// with a.bin gives "lumictl upgrade --resume --memory 4M a.bin".
std::string resumeCommand(const UpgradeOptions& options, const wload30d::UpgradeState& state) {
    std::string command = "lumictl upgrade --resume";
    if (state.memory == wload30d::MemoryVariant::FourMegabytes)
        command += " --memory 4M";
    if (options.image)
        command += " " + options.image->string();
    return command;
}

// An end outside these cases falls through to kExitSoftware.
int exitStatusOf(wload30d::DownloadEnd end) {
    switch (end) {
    case wload30d::DownloadEnd::Completed: return kExitOk;
    case wload30d::DownloadEnd::Failed: return kExitTryAgain;
    case wload30d::DownloadEnd::NoChannel: return kExitUnavailable;
    case wload30d::DownloadEnd::NoImage: return kExitNoInput;
    case wload30d::DownloadEnd::PartBlock: return kExitDataError;
    case wload30d::DownloadEnd::WriteError:
    case wload30d::DownloadEnd::ReadError:
    case wload30d::DownloadEnd::EntryRefused:
    case wload30d::DownloadEnd::NoStart: return kExitIoError;
    }
    return kExitSoftware;
}

// The password given or asked; nothing (the user told) when neither can be.
std::optional<std::string> passwordFor(const UpgradeOptions& options, Output output) {
    if (options.password)
        return options.password;
    ControllingTerminal terminal;
    if (!terminal.available()) {
        output.err << "lumictl: no terminal to ask the upgrade password on: give --password\n";
        return std::nullopt;
    }
    // Asked with echo off; an empty answer comes back as is and is refused by the caller.
    return terminal.ask("패스워드 입력 : ", true);
}

int runTransfer(const UpgradeOptions& options, wload30d::UpgradeState& state, Output output) {
    CommandLineUi ui(output, options.yes, state);
    wload30d::DownloadEnd end{};
    // A resume skips password and confirmation and calls DownloadImage with false; a fresh run
    // passes true.
    if (options.resume) {
        InterruptAsStop stop;
        end = wload30d::DownloadImage(state, ui, false);
    } else {
        auto password = passwordFor(options, output);
        if (!password)
            return kExitUsage;
        // Only the first kPasswordLimit characters are checked, so longer input is cut, not
        // refused.
        std::string_view typed = std::string_view(*password).substr(0, wload30d::kPasswordLimit);
        if (typed.empty() || !wload30d::passwordMatches(typed)) {
            output.err << "lumictl: " << loadString(typed.empty() ? text::kEnterPassword : text::kWrongPassword) << "\n";
            return kExitNoPermission;
        }
        wload30d::LogInstalledVersion(state, ui);
        wload30d::ReadImageVersion(state, ui);
        // Checked before asking, so a run with neither --yes nor a terminal stops with a usage
        // hint.
        if (!options.yes && !ControllingTerminal().available()) {
            output.err << "lumictl: no terminal to confirm the upgrade on: give --yes\n";
            return kExitUsage;
        }
        if (!ui.confirmUpgrade(loadString(text::kConfirmUpgrade))) {
            output.err << "lumictl: the upgrade was not confirmed; nothing was sent\n";
            return kExitNoPermission;
        }
        ui.logLine(loadString(text::kLookingForFirmware));
        // A missing image ends the run before the model is confirmed or any download starts.
        if (!wload30d::CheckImage(state, ui)) {
            ui.logLine(loadString(text::kCopyImageFirst));
            return kExitNoInput;
        }
        if (!state.loaderPortName.empty())
            ui.logLine(state.loaderPortName + std::string(loadString(text::kPortFound)));
        ui.logLine(loadString(text::kPreparingUpgrade));
        if (!wload30d::ConfirmModel(state, ui))
            return kExitUnavailable;
        // Ctrl-C means stop through DownloadImage and CloseLoaderWindow; the old handler returns
        // when this block ends.
        InterruptAsStop stop;
        end = wload30d::DownloadImage(state, ui, true);
        wload30d::CloseLoaderWindow(state);
    }
    // interrupted was reset when the guard was built, so it reflects only this run.
    if (end == wload30d::DownloadEnd::Failed) {
        output.err << "lumictl: " << (interrupted ? "stopped by Ctrl-C; " : "")
                   << "the terminal waits in its loader: keep it powered, wait until its Tel1 lamp goes out, then run\n"
                   << "  " << resumeCommand(options, state) << "\n";
    } else if (end == wload30d::DownloadEnd::NoChannel) {
        output.err << "lumictl: the terminal's port cannot be had or the terminal does not answer\n";
    } else if (end == wload30d::DownloadEnd::NoImage) {
        output.err << "lumictl: the image cannot be opened\n";
    }
    return exitStatusOf(end);
}

} // namespace

int upgrade(const UpgradeOptions& options, Output output) {
    auto port = lookUpTerminal();
    if (!port) {
        output.err << "lumictl: no terminal is installed (\"Connected TA\" and the model's port keys)\n";
        return kExitUnavailable;
    }
    wload30d::UpgradeState state;
    state.selectedModel = lookupNumberOf(*port);
    state.hardwareKey = port->hardwareKey;
    state.loaderPortName = port->attachedTo;
    // Replaced below by the image directory when an image is given.
    state.programDirectory = std::string(facts::kInstallDirectory);
    // Only a resume takes the memory variant from the options; a fresh run keeps the state's
    // default.
    if (options.resume && options.fourMegabytes)
        state.memory = wload30d::MemoryVariant::FourMegabytes;

    // Declared here so the links live until runTransfer returns, then are removed.
    std::optional<ImageDirectory> imageDirectory;
    if (options.image) {
        imageDirectory = ImageDirectory::make(*options.image, state.selectedModel);
        if (!imageDirectory) {
            output.err << "lumictl: cannot read the image " << options.image->string() << "\n";
            return kExitNoInput;
        }
        state.programDirectory = imageDirectory->windowsPath();
    }
    return runTransfer(options, state, output);
}

} // namespace lumitra::lumictl
