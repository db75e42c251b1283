// Renders the upgrade dialog for the documentation, driven by the real
// upgrade against the terminal simulator and a local FTP server:
// after detection, during a download, after a failed transfer (재실행
// enabled), after an FTP update; and the About box.
//
//   wload30d_screenshots OUTPUT_DIRECTORY
//
// Runs in the environment named by LUMITRA_ROOT (the screenshot script makes
// a throw-away one); termsim is taken from $LUMITRA_BIN_DIR or ../bin.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "about_dialog.h"
#include "lumitra/devicelink/terminal_model.h"
#include "lumitra/facts/registry.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/qt/dialog_template.h"
#include "lumitra/platform/qt/window.h"
#include "lumitra/platform/registry.h"
#include "lumitra/platform/windows.h"
#include "lumitra/wload30d/ftp_update.h"
#include "termsim_client.h"
#include "upgrade_dialog.h"

// Passed to posix_spawn so the FTP server inherits the tool's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace lumitra;
using namespace lumitra::wload30d;
using namespace std::chrono_literals;

// Set once from argv[1]; every picture goes there as wload30d-NAME.png.
fs::path output;

void save(QWidget& widget, const std::string& name) {
    // Pending paint events run before grab(), so the picture shows the latest state. The path is
    // printed on success and the error is written to stderr otherwise.
    QApplication::processEvents();
    const fs::path file = output / ("wload30d-" + name + ".png");
    if (!widget.grab().save(QString::fromStdString(file.string())))
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
    else
        std::printf("%s\n", file.c_str());
}

// The dialog, answering its confirmation itself and photographing itself
// half way through a download.
class ScriptedDialog : public UpgradeDialog {
public:
    ScriptedDialog() : UpgradeDialog("") {}
    // Answering yes here lets runUpgrade go on without a modal box.
    bool confirmUpgrade(std::string_view) override { return true; }
    void setPercentText(std::string_view text) override {
        UpgradeDialog::setPercentText(text);
        // Only the first update reading exactly "( 43%)" takes the mid-download picture;
        // midShotTaken keeps later updates with the same text from saving again.
        if (!midShotTaken && text == "( 43%)") {
            midShotTaken = true;
            save(*this, "downloading");
        }
    }
    bool midShotTaken = false;
};

// Writes the same registry entries as the tests' installTerminal, without checking them: model 320
// on COM2.
void installTerminal() {
    const auto* info = devicelink::findModelByCode("320");
    auto settings = platform::RegistryKey::create(platform::Hive::CurrentUser, facts::kSettingsKey);
    settings->set(facts::kConnectedTaValue, platform::RegistryValue::string("320"));
    for (int instance : {0, 1}) {
        auto key = platform::RegistryKey::create(platform::Hive::LocalMachine,
                                                 devicelink::instanceKey(info->hardwareKey, instance));
        key->set(facts::kPortNameValue, platform::RegistryValue::string("COM2"));
        if (instance == 0)
            key->set(facts::kAttachedToValue, platform::RegistryValue::string("COM2"));
    }
}

// Each 1027-byte block is filled with number * 3 cut to a char, and its byte 0 is the block
// number. Only the last block carries the version in its final two bytes; zero blocks write an
// empty file.
void writeImage(const fs::path& path, int blocks, uint8_t minor, uint8_t major) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int number = 0; number < blocks; ++number) {
        std::string block(1027, static_cast<char>(number * 3));
        block[0] = static_cast<char>(number % 256);
        if (number == blocks - 1) {
            block[1025] = static_cast<char>(minor);
            block[1026] = static_cast<char>(major);
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

// Binding port 0 on loopback lets the kernel pick a free port, which is read back before the
// socket is closed. The result is 0 if bind or getsockname fails.
int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Starts pyftpdlib on loopback with kFtpUser and kFtpPassword, serving the directory, with its
// output sent to /dev/null. It then tries to connect up to 200 times, 20 ms apart (about 4 s). The
// result is -1 if the spawn failed; otherwise the pid is returned even if the server never
// accepted.
pid_t startFtpServer(const fs::path& directory, int port) {
    std::vector<std::string> arguments{"/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p",
                                       std::to_string(port), "-u", std::string(kFtpUser), "-P",
                                       std::string(kFtpPassword), "-d", directory.string()};
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    for (int attempt = 0; pid > 0 && attempt < 200; ++attempt) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (up)
            break;
        std::this_thread::sleep_for(20ms);
    }
    return pid;
}

std::unique_ptr<ScriptedDialog> openDialog() {
    auto dialog = std::make_unique<ScriptedDialog>();
    dialog->state().programDirectory = "C:\\SQBXISDN";
    // Both probe and initialise must succeed, or no dialog is shown.
    if (!dialog->probe() || !dialog->initialise())
        return nullptr;
    dialog->show();
    QApplication::processEvents();
    // Two rounds of events let show() take effect before the first QLineEdit found gets the
    // password.
    QApplication::processEvents();
    dialog->findChild<QLineEdit*>()->setText(QStringLiteral("quillfen"));
    return dialog;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: wload30d_screenshots OUTPUT_DIRECTORY\n");
        return 2;
    }
    output = argv[1];
    fs::create_directories(output);
    // LUMITRA_BIN_DIR defaults to ../bin beside the executable's directory; overwrite 0 keeps a
    // value already set.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    ::setenv("LUMITRA_BIN_DIR", (self.parent_path().parent_path() / "bin").c_str(), 0);
    // Read before QApplication is built, since QApplication takes Qt's own options out of argv.
    const bool userChoseStyle = platform::qt::styleChosenByUser(argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("wload30d"));
    platform::qt::applyClassicLook(userChoseStyle);
    platform::qt::installWindowPublisher();

    const fs::path root = platform::Environment::current().root();
    // The environment must exist before the registry entries and the image are written into it.
    platform::Environment::current().ensureCreated();
    installTerminal();
    writeImage(root / "drive_c" / "SQBXISDN" / "DAT320D.BIN", 256, 0x05, 0x02);
    termsim::Launch launch;
    launch.arguments = {"--com", "COM2", "--model", "QBX320D", "--firmware", "2.00", "--loader-idle", "200"};
    std::string error;
    auto terminal = termsim::Simulator::start(launch, &error);
    if (!terminal) {
        std::fprintf(stderr, "wload30d_screenshots: %s\n", error.c_str());
        return 1;
    }

    {
        auto dialog = openDialog();
        if (!dialog)
            return 1;
        save(*dialog, "detected");
        // The run proceeds with the confirmation answered yes.
        dialog->runUpgrade();  // photographs itself half way
        // The About box is parented to the dialog and pictured; leaving the scope destroys both
        // before the next run.
        AboutDialog about(dialog.get());
        about.show();
        save(about, "about");
    }
    // The simulator is waited into loader-start mode and power-cycled, so the next dialog starts
    // against a reset terminal.
    terminal->awaitValue("mode", "loader-start");
    terminal->powerCycle();
    {
        auto dialog = openDialog();
        if (!dialog)
            return 1;
        // The fault is set after detection, so only the transfer is refused, leaving 재실행 enabled
        // for the "failed" picture.
        terminal->fault("refuse-block 40 6");
        dialog->runUpgrade();
        save(*dialog, "failed");
    }

    const fs::path server = root / "ftp-server";
    fs::create_directories(server);
    // A five-line version file reading 2.62 and a 256-block image with version bytes 0x62 0x02
    // make the server's image the newer one.
    std::ofstream(server / "firmware.ver", std::ios::binary) << "2.62 \r\n2.62 \r\n2.62 \r\n2.62 \r\n2.62 \r\n";
    writeImage(server / "DAT320D.BIN", 256, 0x62, 0x02);
    const int port = freePort();
    const pid_t ftp = startFtpServer(server, port);
    ::setenv(kServerUrlVariable, ("ftp://127.0.0.1:" + std::to_string(port)).c_str(), 1);
    {
        // The refusals are cleared before the next run, and the terminal is reset as before.
        terminal->fault("clear");
        terminal->awaitValue("mode", "loader-start");
        terminal->powerCycle();
        // As the program tests show, a published window of this title makes the dialog skip its
        // probe of the terminal.
        platform::PublishedWindow agent("xqbxbacp", nullptr);
        auto dialog = openDialog();
        if (!dialog)
            return 1;
        dialog->ftpDownload();
        save(*dialog, "ftp-update");
    }
    // The server is stopped and reaped only if it was spawned.
    if (ftp > 0) {
        ::kill(ftp, SIGTERM);
        ::waitpid(ftp, nullptr, 0);
    }
    return 0;
}
