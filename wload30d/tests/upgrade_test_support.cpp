/*
 * Sets up what the upgrade tests run against: registry entries that make a terminal model look
 * installed on a port, image and driver files at Windows paths resolved inside the test's
 * environment, and a terminal simulator on COM2. The simulator gets its own temporary root, and
 * its flash file is what the tests compare with the images they wrote.
 */
#include "upgrade_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "lumitra/devicelink/terminal_model.h"
#include "lumitra/facts/registry.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"
#include "lumitra/testsupport/temporary_root.h"

namespace lumitra::wload30d::testing {

using platform::Hive;
using platform::RegistryKey;
using platform::RegistryValue;

// Fails the test at once if the code names no known model. "Connected TA" goes under CurrentUser.
// The port name goes under LocalMachine for hardware-key instances 0 and 1, and only instance 0
// also gets the attached-to value.
void installTerminal(std::string_view code, std::string_view port) {
    const devicelink::TerminalModelInfo* info = devicelink::findModelByCode(code);
    ASSERT_NE(info, nullptr) << code;
    auto settings = RegistryKey::create(Hive::CurrentUser, facts::kSettingsKey);
    ASSERT_TRUE(settings && settings->set(facts::kConnectedTaValue, RegistryValue::string(code)));
    for (int instance = 0; instance < 2; ++instance) {
        auto key = RegistryKey::create(Hive::LocalMachine, devicelink::instanceKey(info->hardwareKey, instance));
        ASSERT_TRUE(key && key->set(facts::kPortNameValue, RegistryValue::string(port)));
        if (instance == 0) {
            ASSERT_TRUE(key->set(facts::kAttachedToValue, RegistryValue::string(port)));
        }
    }
}

void installDriverFile(std::string_view name) {
    writeFile(std::string(platform::kSystemDirectory) + "\\" + std::string(name), {0x4D, 0x5A});
}

// Each block is 1027 bytes: byte 0 is number % 256 and bytes 1 to 1026 are (i * 31 + number * 7) &
// 0xFF. Extra bytes then cycle through 0xA0 to 0xAF. Last of all, the final two bytes are
// overwritten with minor and major, so with extra > 0 the version lands in the extra bytes rather
// than in the last block. For example, makeImage(2, 5, 2) gives 2054 bytes, ending 0x05 0x02; with
// no blocks and no extra the image is empty and has no version.
std::vector<uint8_t> makeImage(int blocks, uint8_t minor, uint8_t major, std::size_t extra) {
    std::vector<uint8_t> image;
    for (int number = 0; number < blocks; ++number) {
        image.push_back(static_cast<uint8_t>(number % 256));
        for (std::size_t i = 1; i < 1027; ++i)
            image.push_back(static_cast<uint8_t>((i * 31 + static_cast<std::size_t>(number) * 7) & 0xFF));
    }
    for (std::size_t i = 0; i < extra; ++i)
        image.push_back(static_cast<uint8_t>(0xA0 + i % 16));
    if (image.size() >= 2) {
        image[image.size() - 2] = minor;
        image[image.size() - 1] = major;
    }
    return image;
}

// A path that does not resolve inside the environment records a non-fatal failure and returns an
// empty path. Otherwise, existing files are truncated and replaced.
std::filesystem::path writeFile(std::string_view windowsPath, const std::vector<uint8_t>& bytes) {
    auto path = platform::Environment::current().resolve(windowsPath);
    EXPECT_TRUE(path.has_value()) << windowsPath;
    if (!path)
        return {};
    std::filesystem::create_directories(path->parent_path());
    std::ofstream out(*path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return *path;
}

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file. A missing file yields an empty vector, which then fails any comparison
    // with a written image.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The caller's arguments follow the fixed port, flash and transcript ones. If the start fails,
// simulator stays null and the error text is attached to the failed expectation; the caller must
// check it.
TerminalOnLine startTerminal(std::vector<std::string> arguments) {
    const std::filesystem::path root = testsupport::temporaryRoot();
    TerminalOnLine terminal{nullptr, root / "flash.bin", root / "transcript.txt"};
    termsim::Launch launch;
    launch.arguments = {"--com", "COM2", "--flash", terminal.flash.string(), "--transcript",
                        terminal.transcript.string()};
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    launch.environment = {{"LUMITRA_ROOT", root.string()}};
    std::string error;
    terminal.simulator = termsim::Simulator::start(launch, &error);
    EXPECT_NE(terminal.simulator, nullptr) << error;
    return terminal;
}

UpgradeState freshState() {
    UpgradeState state;
    state.programDirectory = std::string(kProgramDirectory);
    return state;
}

} // namespace lumitra::wload30d::testing
