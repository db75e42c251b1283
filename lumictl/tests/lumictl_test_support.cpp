/*
 * Prepares the tests' environment and reads back what the terminal simulator holds.
 * installTerminal writes the registry values a model's installation leaves, and startTerminal
 * launches a simulator whose record, flash and transcript files live under the temporary root.
 * Terminal's methods then read the stored record through the simulator, and what the terminal
 * received from the transcript, whose ">> " lines recordWrites narrows to record writes.
 */
#include "lumictl_test_support.h"

#include <gtest/gtest.h>

#include <fstream>

#include "lumitra/devicelink/terminal_model.h"
#include "lumitra/facts/registry.h"
#include "lumitra/platform/registry.h"
#include "lumitra/sqbxdset/transfer_text.h"
#include "lumitra/testsupport/temporary_root.h"

namespace lumitra::lumictl::testing {

using platform::Hive;
using platform::RegistryKey;
using platform::RegistryValue;

// An unknown code stops before any registry write. Both hardware-key instances get the port, and
// only instance 0 also gets the attached-to value.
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

// A missing value becomes "(unreachable)", so a comparison against it fails and shows a readable
// value.
std::string Terminal::get(std::string_view key) const { return simulator->get(key).value_or("(unreachable)"); }

// A record that cannot be decoded is reported as a failure, and an empty default record is
// returned so that the test can continue.
sqbxdset::ConfigRecord Terminal::storedRecord() const {
    auto stored = sqbxdset::decodeTransferText(get("record"));
    EXPECT_TRUE(stored.has_value());
    return stored.value_or(sqbxdset::ConfigRecord{});
}

std::vector<std::string> Terminal::receivedLines() const {
    std::ifstream in(transcript);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // Only lines beginning with ">> " are what the terminal received; every other transcript
        // line is skipped.
        if (line.rfind(">> ", 0) != 0)
            continue;
        line.erase(0, 3);
        // The transcript writes the carriage return as the two characters backslash and r; these
        // are removed from the end of the line.
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\\r") == 0)
            line.erase(line.size() - 2);
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Terminal::recordWrites() const {
    std::vector<std::string> writes;
    for (const std::string& line : receivedLines())
        if (line.rfind("AT#DN", 0) == 0)
            writes.push_back(line);
    return writes;
}

Terminal startTerminal(std::string_view model, std::string_view name, std::vector<std::string> extra) {
    const std::filesystem::path root = testsupport::temporaryRoot();
    const std::string prefix(name);
    // Files are named from name, e.g. "first-record.bin", so two simulators in one test never
    // share a file.
    Terminal terminal{nullptr, root / (prefix + "-record.bin"), root / (prefix + "-flash.bin"),
                      root / (prefix + "-transcript.txt")};
    termsim::Launch launch;
    launch.arguments = {"--com", "COM2", "--model", std::string(model), "--record", terminal.record.string(),
                        "--flash", terminal.flash.string(), "--transcript", terminal.transcript.string()};
    // Extra arguments go after the fixed ones, e.g. a firmware version and memory size.
    launch.arguments.insert(launch.arguments.end(), extra.begin(), extra.end());
    launch.environment = {{"LUMITRA_ROOT", root.string()}};
    std::string error;
    terminal.simulator = termsim::Simulator::start(launch, &error);
    // On failure the simulator is null and the launcher's error text goes into the failure
    // message; the Terminal is still returned.
    EXPECT_NE(terminal.simulator, nullptr) << error;
    return terminal;
}

testsupport::RunResult runLumictl(const std::vector<std::string>& arguments) {
    return testsupport::runToEnd("lumictl", arguments);
}

} // namespace lumitra::lumictl::testing
