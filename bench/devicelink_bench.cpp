// The configuration read exchange ("AT#LD\r", answered with 256 hexadecimal
// characters and CR LF "OK" CR LF) through the device link, against the same
// bytes exchanged by the simplest direct code, both with the terminal
// simulator on the far end of the same pseudo-terminal.
//
//   devicelink_bench [ITERATIONS]
//
// Device link: open the port (exclusive, with its locks), SetupCom, write,
// read the 256 characters in four blocks of 64, ReadReply, close.
// Direct: open the device, make it raw, write, read with poll until the
// whole answer is in, close. Prints the median and p99 of each in microseconds, the share
// of the exclusive open and close of the port (the platform's locks) in the
// device link's exchange, and the ratio of the medians. Runs in a temporary environment of its own; the simulator
// is $LUMITRA_BIN_DIR/termsim, or the termsim next to this program.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lumitra/devicelink/devicelink.h"
#include "lumitra/facts/registry.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"
#include "lumitra/platform/serial.h"
#include "termsim_client.h"

namespace {

namespace fs = std::filesystem;
namespace devicelink = lumitra::devicelink;
namespace platform = lumitra::platform;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::string_view kCommand = "AT#LD\r";
constexpr std::size_t kRecordTextSize = 256;
constexpr std::size_t kAnswerSize = kRecordTextSize + 6;  // + CR LF "OK" CR LF
constexpr std::size_t kBlockSize = 64;
constexpr auto kExchangeLimit = 5s;

struct Figures {
    double median, p99;
};

Figures figuresOf(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    auto at = [&](double fraction) {
        return samples[static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1))];
    };
    return {at(0.5), at(0.99)};
}

// The exchange as the configuration program makes it.
bool exchangeThroughDeviceLink() {
    auto connection = devicelink::SyncConnection::open("COM2");
    if (!connection || !devicelink::SetupCom(*connection) || !connection->writeAll(kCommand))
        return false;
    auto deadline = platform::SteadyClock::now() + kExchangeLimit;
    std::string text(kRecordTextSize, '\0');
    for (std::size_t offset = 0; offset < kRecordTextSize; offset += kBlockSize) {
        std::span<uint8_t> block(reinterpret_cast<uint8_t*>(text.data()) + offset, kBlockSize);
        if (connection->read(block, deadline) != kBlockSize)
            return false;
    }
    return devicelink::ReadReply(*connection) == devicelink::ReplyCode::Ok;
}

// The least code that moves the same bytes.
bool exchangeDirectly(const fs::path& device) {
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios line{};
    ::tcgetattr(fd, &line);
    ::cfmakeraw(&line);
    ::tcsetattr(fd, TCSANOW, &line);
    bool complete = ::write(fd, kCommand.data(), kCommand.size()) == static_cast<ssize_t>(kCommand.size());
    char answer[kAnswerSize];
    std::size_t received = 0;
    auto deadline = Clock::now() + kExchangeLimit;
    while (complete && received < kAnswerSize && Clock::now() < deadline) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 100) <= 0)
            continue;
        ssize_t count = ::read(fd, answer + received, kAnswerSize - received);
        if (count > 0)
            received += static_cast<std::size_t>(count);
    }
    ::close(fd);
    return received == kAnswerSize && std::string_view(answer + kRecordTextSize, 6) == "\r\nOK\r\n";
}

fs::path simulatorProgram(const char* argv0) {
    if (const char* binDir = std::getenv("LUMITRA_BIN_DIR"); binDir && *binDir)
        return fs::path(binDir) / "termsim";
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return (ec ? fs::path(argv0) : self).parent_path() / "termsim";
}

bool installTerminal() {
    auto settings = platform::RegistryKey::create(platform::Hive::CurrentUser, lumitra::facts::kSettingsKey);
    auto instance0 = platform::RegistryKey::create(platform::Hive::LocalMachine, "Enum\\KORVANIS\\SQBX320D\\0000");
    auto instance1 = platform::RegistryKey::create(platform::Hive::LocalMachine, "Enum\\KORVANIS\\SQBX320D\\0001");
    auto com2 = platform::RegistryValue::string("COM2");
    return settings && instance0 && instance1 &&
           settings->set(lumitra::facts::kConnectedTaValue, platform::RegistryValue::string("320")) &&
           instance0->set("PORTNAME", com2) && instance0->set("AttachedTo", com2) && instance1->set("PORTNAME", com2);
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t iterations = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000;
    std::string pattern = (fs::temp_directory_path() / "lumitra-devicelink-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = pattern;
    ::setenv("LUMITRA_ROOT", root.c_str(), 1);
    // The temporary environment goes on every way out.
    struct RemoveRoot {
        fs::path root;
        ~RemoveRoot() {
            std::error_code ignored;
            fs::remove_all(root, ignored);
        }
    } removeRoot{root};

    termsim::Launch launch;
    launch.program = simulatorProgram(argv[0]);
    launch.environment = {{"LUMITRA_ROOT", root.string()}};
    std::string error;
    auto simulator = termsim::Simulator::start(launch, &error);
    if (!simulator) {
        std::fprintf(stderr, "cannot start the terminal simulator %s: %s\n", launch.program.c_str(), error.c_str());
        return 1;
    }
    if (!platform::SerialPort::mapPort("COM2", simulator->device()) || !installTerminal()) {
        std::fprintf(stderr, "cannot set up the environment\n");
        return 1;
    }
    const fs::path device = simulator->device();

    // The simulator tidies the line after each close on the PC; each
    // exchange starts once it has, outside the measured time.
    auto lineSettled = [&simulator] { return simulator->awaitValue("line", "closed"); };

    for (int i = 0; i < 50; ++i)
        if (!exchangeThroughDeviceLink() || !lineSettled() || !exchangeDirectly(device) || !lineSettled()) {
            std::fprintf(stderr, "the warm-up exchange failed\n");
            return 1;
        }

    // Alternating the three keeps drift of a busy machine out of the ratio.
    std::vector<double> throughDeviceLink, direct, portOpenAndClose;
    auto microsecondsSince = [](Clock::time_point start) {
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    };
    for (std::size_t i = 0; i < iterations; ++i) {
        auto start = Clock::now();
        bool linked = exchangeThroughDeviceLink();
        throughDeviceLink.push_back(microsecondsSince(start));
        lineSettled();
        start = Clock::now();
        bool plain = exchangeDirectly(device);
        direct.push_back(microsecondsSince(start));
        lineSettled();
        start = Clock::now();
        bool opened = platform::SerialPort::open("COM2") != nullptr;
        portOpenAndClose.push_back(microsecondsSince(start));
        lineSettled();
        if (!linked || !plain || !opened) {
            std::fprintf(stderr, "exchange failed at iteration %zu (device link %d, direct %d, open %d)\n", i, linked,
                         plain, opened);
            return 1;
        }
    }

    Figures linked = figuresOf(throughDeviceLink);
    Figures plain = figuresOf(direct);
    Figures exclusiveOpen = figuresOf(portOpenAndClose);
    std::printf("configuration read exchange (AT#LD, %zu answer bytes) against termsim, %zu iterations\n",
                kAnswerSize, iterations);
    std::printf("%-34s median %8.1f us   p99 %8.1f us\n", "device link", linked.median, linked.p99);
    std::printf("%-34s median %8.1f us   p99 %8.1f us\n", "direct open/write/poll-read/close", plain.median,
                plain.p99);
    std::printf("%-34s median %8.1f us   p99 %8.1f us\n", "  of it: exclusive open + close", exclusiveOpen.median,
                exclusiveOpen.p99);
    std::printf("ratio of the medians (device link / direct): %.2f\n", linked.median / plain.median);
    std::printf("the same without the exclusive open + close (estimate): %.2f\n",
                (linked.median - exclusiveOpen.median) / plain.median);

    return 0;
}
