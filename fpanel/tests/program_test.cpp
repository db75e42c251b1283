// The built panel program in a fresh environment with the terminal
// simulator on COM2 (a QBX320D installed with lumienv), the driver stand-in
// and the link agent: start-up, the lamps that driver events and agent
// commands light (read from the published window), the end on event 101,
// the tools it starts, one copy at a time, and its failures at start.

#include "lumitra/facts/link_agent.h"
#include "lumitra/facts/registry.h"
#include "lumitra/facts/texts.h"
#include "lumitra/facts/windows.h"
#include "lumitra/fpanel/lamps.h"
#include "lumitra/fpanel/panel_ids.h"
#include "lumitra/platform/device.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"
#include "lumitra/platform/serial.h"
#include "lumitra/platform/windows.h"
#include "lumitra/testsupport/child_process.h"
#include "lumitra/testsupport/files.h"
#include "lumitra/testsupport/temporary_root.h"
#include "termsim_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <map>
#include <sstream>
#include <thread>

namespace lumitra::fpanel {
namespace {

using namespace led;
using testsupport::builtProgram;
using testsupport::ChildProcess;
using testsupport::fileLines;
using testsupport::fileText;
using testsupport::TemporaryRoot;
using testsupport::waitUntil;

namespace fs = std::filesystem;

// What the published window's lamp images say: an image that is shown is a
// dark lamp.
std::optional<LedState> publishedLamps(const platform::WindowRef& window) {
    auto controls = platform::listControls(window);
    if (!controls)
        return std::nullopt;
    LedState lit = 0;
    int lamps = 0;
    for (const platform::ControlInfo& control : *controls) {
        auto lamp = lampOfControl(control.id);
        if (!lamp)
            continue;
        ++lamps;
        if (!control.visible)
            lit = static_cast<LedState>(lit | lampInfo(*lamp).bit);
    }
    return lamps == static_cast<int>(kLamps.size()) ? std::optional<LedState>(lit) : std::nullopt;
}

class FpanelProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(root.path().empty());
        ::setenv("LUMITRA_ROOT", root.path().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // The panel notes every lamp change on its debugger output.
        ::setenv("LUMITRA_DEBUG", "1", 1);
        if (platform::Environment::current().root() != fs::path(root.path()).lexically_normal())
            GTEST_SKIP() << "these tests need a process each (ctest runs them so)";
    }

    std::unique_ptr<ChildProcess> start(const fs::path& program, const std::vector<std::string>& arguments = {}) {
        auto child = std::make_unique<ChildProcess>(program.string(), arguments);
        EXPECT_TRUE(child->started()) << program;
        return child;
    }
    testsupport::RunResult run(const std::string& name, const std::vector<std::string>& arguments) {
        return testsupport::runToEnd(name, arguments);
    }

    // The terminal: a QBX320D simulated as COM2, installed as its
    // installation would leave it.
    void startTerminal() {
        termsim::Launch launch;
        launch.arguments = {"--com", "COM2", "--model", "QBX320D"};
        launch.environment = {{"LUMITRA_ROOT", root.path().string()}};
        std::string error;
        terminal = termsim::Simulator::start(launch, &error);
        ASSERT_TRUE(terminal) << error;
        auto installed = run("lumienv", {"install-terminal", "QBX320D", "COM2"});
        ASSERT_EQ(installed.status, 0) << installed.err;
    }

    void startDriver() {
        driver = start(builtProgram("vmodemd"), {"serve"});
        ASSERT_TRUE(waitUntil([] { return platform::Device::open("\\\\.\\VMODEMD") != nullptr; }))
            << driver->standardError();
    }

    void startAgent() {
        agent = start(builtProgram("qbxbacp"));
        ASSERT_TRUE(awaitLog("0x00220007 register-agent SQBXMODM"));
        ASSERT_TRUE(waitUntil([] { return platform::findWindow(facts::kAgentTitleQbx320d).has_value(); }));
    }

    std::unique_ptr<ChildProcess> startPanel(const fs::path& program = builtProgram("fpanel")) {
        return start(program);
    }

    // The panel window (not a message box of the same title), once it is
    // published with its lamps.
    std::optional<platform::WindowRef> awaitPanelWindow() {
        std::optional<platform::WindowRef> found;
        waitUntil([&] {
            for (const platform::WindowRef& window : platform::listWindows())
                if (window.title == facts::kPanelTitle && publishedLamps(window)) {
                    found = window;
                    return true;
                }
            return false;
        });
        return found;
    }

    // The panel up, registered with its driver and in view (without a
    // notification area it stays in view, and tells the driver so).
    platform::WindowRef runningPanel() {
        panel = startPanel();
        auto window = awaitPanelWindow();
        EXPECT_TRUE(window) << panel->standardError();
        EXPECT_TRUE(awaitLog("0x00220193 register-panel XQBXMODM"));
        EXPECT_TRUE(awaitLog("0x002201A3 panel-shown XQBXMODM"));
        return window.value_or(platform::WindowRef{});
    }

    fs::path driverLog() const { return root.path() / "run" / "vmodemd.log"; }
    bool awaitLog(const std::string& line) {
        return waitUntil([&] {
            auto lines = fileLines(driverLog());
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        });
    }

    void deliver(const std::string& event, const std::vector<std::string>& options = {}) {
        std::vector<std::string> arguments{"event", event};
        arguments.insert(arguments.end(), options.begin(), options.end());
        auto result = run("vmodemd", arguments);
        ASSERT_EQ(result.status, 0) << result.err;
    }

    // The DSR image starts hidden and is only ever hidden again, so the DSR
    // lamp always reads lit.
    bool awaitLamps(const platform::WindowRef& window, LedState expected) {
        const LedState reading = static_cast<LedState>(expected | kDsr);
        return waitUntil([&] { return publishedLamps(window) == reading; });
    }

    std::optional<std::string> panelValue(const std::string& name) {
        auto key = platform::RegistryKey::open(platform::Hive::CurrentUser, facts::kSettingsKey);
        auto value = key ? key->query(name) : std::nullopt;
        return value ? std::optional<std::string>(value->text()) : std::nullopt;
    }
    fs::path traceFile() const { return root.path() / "drive_c" / "ttt.ttt"; }

    // A program that notes the path it was started as in started.txt.
    void putMarker(const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\necho \"$0\" >> \"$LUMITRA_ROOT/started.txt\"\n";
        fs::permissions(path, fs::perms::owner_all);
    }
    std::vector<std::string> started() const { return fileLines(root.path() / "started.txt"); }

    // Declared first, so it goes last, after every child has been ended.
    TemporaryRoot root;
    std::unique_ptr<termsim::Simulator> terminal;
    std::unique_ptr<ChildProcess> driver;
    std::unique_ptr<ChildProcess> agent;
    std::unique_ptr<ChildProcess> panel;
};

// ---- Start-up ------------------------------------------------------------------

TEST_F(FpanelProgram, StartsWhenTheTerminalAnswersAndRegistersWithItsDriver) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    ASSERT_NO_FATAL_FAILURE(startDriver());
    const platform::WindowRef window = runningPanel();
    EXPECT_EQ(fileText(traceFile()), "PortName=COM2\nAttachedTo=COM2\nsetupcom success\nEnd Debug\n");
    EXPECT_EQ(panelValue("FPANEL View"), "1");
    EXPECT_TRUE(awaitLamps(window, 0));
    EXPECT_TRUE(panel->running());
}

TEST_F(FpanelProgram, ASilentTerminalGivesMessage57666) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    ASSERT_TRUE(terminal->fault("silence on"));
    panel = startPanel();
    std::optional<std::string> text;
    ASSERT_TRUE(waitUntil([&] {
        auto box = platform::findWindow(facts::kPanelTitle);
        text = box ? platform::controlText(*box, {0, platform::kIdMessageText}) : std::nullopt;
        return text.has_value();
    })) << panel->standardError();
    EXPECT_EQ(*text, facts::kPortBusyText);
    ASSERT_EQ(platform::sendCommand(*platform::findWindow(facts::kPanelTitle), platform::kIdOk),
              platform::WindowError::None);
    EXPECT_EQ(panel->waitForExit(), 0);
    EXPECT_FALSE(fs::exists(traceFile()));
}

TEST_F(FpanelProgram, APortHeldElsewhereEndsThePanelWithoutAMessage) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    auto holder = platform::SerialPort::open("COM2");
    ASSERT_TRUE(holder);
    panel = startPanel();
    EXPECT_EQ(panel->waitForExit(), 0);
    EXPECT_TRUE(platform::listWindows().empty());
    EXPECT_FALSE(fs::exists(traceFile()));
}

TEST_F(FpanelProgram, AProbeWithoutOkEndsThePanel) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    // Three noise bytes push "OK" out of the six bytes the probe reads; the
    // start-up check still hears bytes.
    ASSERT_TRUE(terminal->fault("garbage 3"));
    panel = startPanel();
    EXPECT_EQ(panel->waitForExit(), 0);
    EXPECT_NE(fileText(traceFile()).find("read Fail"), std::string::npos);
    EXPECT_FALSE(platform::findWindow(facts::kPanelTitle));
}

TEST_F(FpanelProgram, WhileTheAgentRunsTheProbeLeavesThePortAlone) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    ASSERT_NO_FATAL_FAILURE(startDriver());
    ASSERT_NO_FATAL_FAILURE(startAgent());
    ASSERT_TRUE(terminal->fault("garbage 3"));
    runningPanel();
    EXPECT_EQ(fileText(traceFile()), "");
}

TEST_F(FpanelProgram, ASecondCopyEndsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    ASSERT_NO_FATAL_FAILURE(startDriver());
    runningPanel();
    auto second = startPanel();
    EXPECT_EQ(second->waitForExit(), 0);
    EXPECT_TRUE(panel->running());
    const auto windows = platform::listWindows();
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                            [](const platform::WindowRef& window) { return window.title == facts::kPanelTitle; }),
              1);
}

// ---- Lamps ---------------------------------------------------------------------

TEST_F(FpanelProgram, DriverEventsLightTheLamps) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    ASSERT_NO_FATAL_FAILURE(startDriver());
    const platform::WindowRef window = runningPanel();
    const std::pair<const char*, LedState> steps[] = {
        {"10", kDcd | kB1},
        {"7", kDcd | kB1 | kRx},
        {"8", kDcd | kB1 | kTx},
        {"9", kDcd | kB1 | kTx | kErr},
        {"13", kDcd | kB1 | kB2 | kTx | kErr},
        {"12", kDcd | kB2 | kTx | kErr},  // the second channel keeps the call
        {"9", kDcd | kB2 | kTx},
        {"14", 0},                        // the last channel goes
        {"7", 0},                         // activity after the call stays dark
        {"11", 0},
        {"5", 0},
    };
    for (auto [event, lamps] : steps) {
        deliver(event);
        EXPECT_TRUE(awaitLamps(window, lamps)) << "after event " << event << ": " << lampNames(lamps);
    }
}

TEST_F(FpanelProgram, AgentCommandsLightTheLamps) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    ASSERT_NO_FATAL_FAILURE(startDriver());
    ASSERT_NO_FATAL_FAILURE(startAgent());
    const platform::WindowRef window = runningPanel();
    const std::pair<const char*, LedState> steps[] = {
        {"10", kDcd | kB1}, {"8", kDcd | kB1 | kTx}, {"9", kDcd | kB1 | kTx | kErr}, {"12", kErr}};
    for (auto [event, lamps] : steps) {
        deliver(event, {"--to", "agent"});
        EXPECT_TRUE(awaitLamps(window, lamps)) << "after event " << event << ": " << lampNames(lamps);
    }
}

TEST_F(FpanelProgram, WithoutItsDriverThePanelTriesAgainOnTheAgentsDcd) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    panel = startPanel();
    auto window = awaitPanelWindow();
    ASSERT_TRUE(window);
    ASSERT_NO_FATAL_FAILURE(startDriver());
    ASSERT_NO_FATAL_FAILURE(startAgent());
    deliver("10", {"--to", "agent"});
    EXPECT_TRUE(awaitLamps(*window, kDcd | kB1));
    EXPECT_TRUE(awaitLog("0x00220193 register-panel XQBXMODM"));
    deliver("7", {"--to", "panel"});
    EXPECT_TRUE(awaitLamps(*window, kDcd | kB1 | kRx));
}

// The scripted call, from the driver to the panel's own event thread and
// through the agent: the lamps go on and off in the order the lamp table
// gives, and the published window reports them.
TEST_F(FpanelProgram, AScriptedCallMovesTheLampsInTheTablesOrder) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    ASSERT_NO_FATAL_FAILURE(startDriver());
    ASSERT_NO_FATAL_FAILURE(startAgent());
    const platform::WindowRef window = runningPanel();

    std::atomic<bool> playing{true};
    std::mutex mutex;
    std::vector<LedState> readings;
    std::thread watcher([&] {
        while (playing) {
            if (auto lamps = publishedLamps(window)) {
                std::lock_guard lock(mutex);
                if (readings.empty() || readings.back() != *lamps)
                    readings.push_back(*lamps);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    auto played = run("vmodemd", {"play", "call", "--pace", "600", "--count", "1"});
    // OFF with the second channel up puts out B1 only: the call ends with
    // DCD, DSR, TX and B2 lit.
    const LedState end = kDcd | kDsr | kTx | kB2;
    EXPECT_TRUE(awaitLamps(window, end));
    playing = false;
    watcher.join();
    if (auto last = publishedLamps(window); last && readings.back() != *last)
        readings.push_back(*last);
    ASSERT_EQ(played.status, 0) << played.err;

    // Every lamp change, from the panel's own notes: both the panel's event
    // thread and the agent deliver each line event.
    std::vector<LedState> changes;
    std::map<std::string, int> commands;
    std::istringstream lines(panel->standardError());
    for (std::string line; std::getline(lines, line);) {
        // "fpanel: lamps 0x21 after DCD"
        const auto note = line.find("fpanel: lamps 0x");
        if (note == std::string::npos)
            continue;
        std::istringstream fields(line.substr(note + 16));
        std::string hex, after, command;
        fields >> hex >> after >> command;
        if (command == "timer")
            continue;
        ++commands[command];
        auto lamps = static_cast<LedState>(std::stoi(hex, nullptr, 16));
        if (changes.empty() || changes.back() != lamps)
            changes.push_back(lamps);
    }
    const std::vector<LedState> expected{
        kDcd | kB1,                      // DCD: the call comes up on B1
        kDcd | kB1 | kDsr,               // DSR
        kDcd | kB1 | kDsr | kRx,         // RX
        kDcd | kB1 | kDsr | kTx,         // TX; SUS with B1 up changes nothing
        kDcd | kB1 | kB2 | kDsr | kTx,   // RES: the second channel is back
        kDcd | kB1 | kB2 | kDsr | kRx,   // RX
        kDcd | kB1 | kB2 | kDsr | kTx,   // TX
        end,                             // OFF: B1 goes, B2 holds the call
    };
    EXPECT_EQ(changes, expected);
    const std::map<std::string, int> twice{{"DCD", 2}, {"DSR", 2}, {"RX", 4}, {"TX", 4},
                                           {"SUS", 2}, {"RES", 2}, {"OFF", 2}};
    EXPECT_EQ(commands, twice);

    // What the window reported, in order, is the same story (the DSR lamp
    // reads lit from the start).
    std::vector<LedState> story{kDsr};
    for (LedState lamps : expected)
        if (story.back() != (lamps | kDsr))
            story.push_back(static_cast<LedState>(lamps | kDsr));
    auto next = story.begin();
    for (LedState reading : readings) {
        next = std::find(next, story.end(), reading);
        ASSERT_NE(next, story.end()) << "unexpected reading " << lampNames(reading);
    }
    EXPECT_EQ(readings.back(), end);
}

// ---- Ending --------------------------------------------------------------------

TEST_F(FpanelProgram, Event101EndsThePanelWithCodeZero) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    ASSERT_NO_FATAL_FAILURE(startDriver());
    runningPanel();
    deliver("101");
    EXPECT_EQ(panel->waitForExit(), 0);
    EXPECT_EQ(panelValue("FPANEL View"), "0");
    EXPECT_FALSE(platform::findWindow(facts::kPanelTitle));
}

TEST_F(FpanelProgram, MenuExitEndsThePanel) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    ASSERT_NO_FATAL_FAILURE(startDriver());
    const platform::WindowRef window = runningPanel();
    EXPECT_EQ(platform::sendCommand(window, command::kExit), platform::WindowError::None);
    EXPECT_EQ(panel->waitForExit(), 0);
    EXPECT_EQ(panelValue("FPANEL View"), "0");
}

// ---- Showing, hiding and the protocol ----------------------------------------

TEST_F(FpanelProgram, HidingAndShowingTellTheDriverAndTheRegistry) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    ASSERT_NO_FATAL_FAILURE(startDriver());
    const platform::WindowRef window = runningPanel();
    ASSERT_EQ(platform::sendCommand(window, command::kHidePanel), platform::WindowError::None);
    EXPECT_EQ(panelValue("FPANEL View"), "0");
    EXPECT_TRUE(awaitLog("0x002201A7 panel-hidden XQBXMODM"));
    auto shown = [&] {
        const auto lines = fileLines(driverLog());
        return std::count(lines.begin(), lines.end(), "0x002201A3 panel-shown XQBXMODM");
    };
    const auto shownBefore = shown();
    ASSERT_EQ(platform::sendCommand(window, command::kShowPanel), platform::WindowError::None);
    EXPECT_EQ(panelValue("FPANEL View"), "1");
    EXPECT_TRUE(waitUntil([&] { return shown() > shownBefore; }));
    // Closing the window hides it; the program goes on.
    EXPECT_EQ(platform::closeWindow(window), platform::WindowError::None);
    EXPECT_EQ(panelValue("FPANEL View"), "0");
    EXPECT_TRUE(panel->running());
}

TEST_F(FpanelProgram, ProtocolCommandsReachTheTerminal) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    ASSERT_NO_FATAL_FAILURE(startDriver());
    const platform::WindowRef window = runningPanel();
    ASSERT_EQ(platform::sendCommand(window, command::kProtocol5), platform::WindowError::None);
    EXPECT_EQ(terminal->get("protocol"), "5");
    ASSERT_EQ(platform::sendCommand(window, command::kProtocol0), platform::WindowError::None);
    EXPECT_EQ(terminal->get("protocol"), "0");
}

// ---- Tools ---------------------------------------------------------------------

TEST_F(FpanelProgram, ToolButtonsStartTheirPrograms) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    ASSERT_NO_FATAL_FAILURE(startDriver());
    // The panel installed in a directory of its own, with a configuration
    // program beside it; the other tools, and a second configuration
    // program that must not be started, in c:\sqbxisdn.
    const fs::path panelDirectory = root.path() / "drive_c" / "PANEL";
    const fs::path tools = root.path() / "drive_c" / "SQBXISDN";
    fs::create_directories(panelDirectory);
    fs::copy_file(builtProgram("fpanel"), panelDirectory / "FPANEL.EXE");
    putMarker(panelDirectory / "SQBXDSET.EXE");
    for (const char* tool : {"WLOAD30D.EXE", "DRVPURGE.EXE", "QBXCHECK.EXE", "SQBXDSET.EXE"})
        putMarker(tools / tool);

    panel = startPanel(panelDirectory / "FPANEL.EXE");
    auto window = awaitPanelWindow();
    ASSERT_TRUE(window) << panel->standardError();
    const std::pair<int, fs::path> buttons[] = {
        {command::kToolConfiguration, panelDirectory / "SQBXDSET.EXE"},
        {command::kToolFirmwareUpgrade, tools / "WLOAD30D.EXE"},
        {command::kToolUnused, {}},
        {command::kToolDriverRemover, tools / "DRVPURGE.EXE"},
        {command::kToolInstallationCheck, tools / "QBXCHECK.EXE"},
        {command::kStartConfiguration, panelDirectory / "SQBXDSET.EXE"},
    };
    std::vector<std::string> expected;
    for (const auto& [button, program] : buttons) {
        ASSERT_EQ(platform::sendCommand(*window, button), platform::WindowError::None) << button;
        if (program.empty())
            continue;
        expected.push_back(program.string());
        EXPECT_TRUE(waitUntil([&] { return started().size() == expected.size(); })) << button;
    }
    EXPECT_EQ(started(), expected);
}

TEST_F(FpanelProgram, AMissingToolIsNotReported) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    ASSERT_NO_FATAL_FAILURE(startDriver());
    const platform::WindowRef window = runningPanel();
    EXPECT_EQ(platform::sendCommand(window, command::kToolFirmwareUpgrade), platform::WindowError::None);
    EXPECT_TRUE(panel->running());
    const auto windows = platform::listWindows();
    EXPECT_EQ(windows.size(), 1u);
}

} // namespace
} // namespace lumitra::fpanel
