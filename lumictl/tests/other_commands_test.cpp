// lumictl info, check, events and the command line itself, as a process in
// a temporary environment: against the terminal simulator, the environment
// tool's driver installations and the driver stand-in.

#include <gtest/gtest.h>

#include "lumitra/lumictl/exit_status.h"
#include "lumitra/qbxcheck/report.h"
#include "lumictl_test_support.h"
#include "upgrade_test_support.h"

namespace lumitra::lumictl {
namespace {

using testing::runLumictl;
using testing::startTerminal;
using testing::Terminal;
using testsupport::ChildProcess;
using testsupport::runToEnd;
using testsupport::waitUntil;

// Substring test used for every output check; an empty part always matches.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(LumictlInfo, TellsTheModelPortFirmwareMemoryAndImage) {
    testing::installTerminal("320");
    Terminal terminal = startTerminal("QBX320D", "info", {"--firmware", "2.05", "--memory", "4M"});
    ASSERT_NE(terminal.simulator, nullptr);
    // Writes an image file at the path that info is expected to report, together with the version
    // read from it.
    wload30d::testing::writeFile("C:\\SQBXISDN\\DAT320M4.BIN", wload30d::testing::makeImage(3, 0x10, 0x02));
    auto result = runLumictl({"info", "--json"});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    // An exact match, so both key order and content are fixed; each backslash of the path is
    // doubled once by JSON and again by the C++ literal.
    EXPECT_EQ(result.out,
              "{\"model\": \"QBX320D\", \"model-code\": \"320\", \"identification\": \"QBX320D\", \"port\": \"COM2\", "
              "\"attached-to\": \"COM2\", \"firmware\": \"2.05\", \"memory\": \"4M\", \"image\": "
              "\"C:\\\\SQBXISDN\\\\DAT320M4.BIN\", \"image-version\": \"2.10\"}\n");
    auto text = runLumictl({"info"});
    // The text form pads names to 16 columns: "firmware" is 8 characters followed by 8 spaces.
    EXPECT_TRUE(contains(text.out, "firmware        2.05\n")) << text.out;
}

TEST(LumictlInfo, WithoutAnAnsweringTerminalTheStatusSaysUnavailable) {
    // This runs before anything is installed, so the tool finds no terminal at all.
    auto none = runLumictl({"info"});
    EXPECT_EQ(none.status, kExitUnavailable);
    EXPECT_TRUE(contains(none.err, "no terminal is installed")) << none.err;

    testing::installTerminal("320");
    Terminal terminal = startTerminal("QBX320D", "quiet");
    ASSERT_NE(terminal.simulator, nullptr);
    ASSERT_TRUE(terminal.simulator->fault("silence on"));
    auto silent = runLumictl({"info"});
    EXPECT_EQ(silent.status, kExitUnavailable);
    // A silent terminal still yields the listing, with "-" where the firmware would be, plus an
    // error naming the port and an unavailable status.
    EXPECT_TRUE(contains(silent.out, "firmware        -\n")) << silent.out;
    EXPECT_TRUE(contains(silent.err, "does not answer on COM2")) << silent.err;
}

// Every call to the environment tool must exit 0; a failure is recorded, but its result is still
// returned.
testsupport::RunResult lumienv(const std::vector<std::string>& arguments) {
    auto result = runToEnd("lumienv", arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    return result;
}

TEST(LumictlCheck, AReadyInstallationReportsAndExitsZero) {
    lumienv({"init"});
    lumienv({"install-dialup"});
    lumienv({"install-driver", "QBX320D", "--pnp"});
    auto result = runLumictl({"check"});
    EXPECT_EQ(result.status, kExitOk) << result.out;
    // Report lines are compared with the checker's own texts, fetched by number, and the report
    // must end with text 136.
    EXPECT_TRUE(contains(result.out, std::string(qbxcheck::reportText(104)) + "\n")) << result.out;
    EXPECT_TRUE(contains(result.out, "Lumitra QBX320D...\n"));
    EXPECT_TRUE(contains(result.out, std::string(qbxcheck::reportText(114)) + "\n"));
    EXPECT_TRUE(result.out.ends_with(std::string(qbxcheck::reportText(136)) + "\n"));
    EXPECT_TRUE(contains(result.err, "ready"));
}

TEST(LumictlCheck, WhatIsMissingMakesItNotReady) {
    lumienv({"init"});
    // The dial-up installation without TCP/IP and a driver with one modem leave the installation
    // not ready.
    lumienv({"install-dialup", "--no-tcpip"});
    lumienv({"install-driver", "QBX320D", "--modems", "1"});
    auto result = runLumictl({"check"});
    EXPECT_EQ(result.status, kExitNotReady);
    EXPECT_TRUE(contains(result.out, std::string(qbxcheck::reportText(108)) + "\n")) << result.out;
    EXPECT_TRUE(contains(result.out, std::string(qbxcheck::reportText(115)) + "\n"));

    // A lower-case model name is accepted and reported in upper case; an unknown model is a usage
    // error.
    auto named = runLumictl({"check", "--model", "qbx150d"});
    EXPECT_EQ(named.status, kExitNotReady);
    EXPECT_TRUE(contains(named.out, "Lumitra QBX150D...\n" + std::string(qbxcheck::reportText(132)) + "\n"))
        << named.out;
    EXPECT_EQ(runLumictl({"check", "--model", "QBX999"}).status, kExitUsage);
}

TEST(LumictlCheck, NoDriverAtAllIsNotReady) {
    lumienv({"init"});
    lumienv({"install-dialup"});
    EXPECT_EQ(runLumictl({"check"}).status, kExitNotReady);
}

TEST(LumictlEvents, PrintsThePanelsLampsAsTheDriversEventsArrive) {
    testing::installTerminal("320");
    ChildProcess driver("vmodemd", {"serve"});
    ASSERT_TRUE(driver.started());
    ASSERT_TRUE(waitUntil([] { return runToEnd("vmodemd", {"status"}).status == 0; }));
    ChildProcess watch("lumictl", {"events", "--count", "5"});
    ASSERT_TRUE(watch.started());
    // The events are sent only after the driver reports the panel open, so none is sent before the
    // watcher listens for it.
    ASSERT_TRUE(waitUntil([] { return contains(runToEnd("vmodemd", {"status"}).out, "panel XQBXMODM"); }))
        << watch.standardError();
    for (const char* event : {"dcd", "rx", "drop", "res", "off"})
        ASSERT_EQ(runToEnd("vmodemd", {"event", event}).status, 0) << event;
    ASSERT_EQ(watch.waitForExit(), kExitOk) << watch.standardError();
    std::vector<std::string> shown;
    std::istringstream out(watch.standardOutput());
    for (std::string line; std::getline(out, line);)
        shown.push_back(line.substr(line.find(' ') + 1));  // without the time
    EXPECT_EQ(shown, (std::vector<std::string>{"DCD DCD B1", "RX DCD RX B1", "ChannelDrop DCD RX B1",
                                               "RES DCD RX B1 B2", "OFF DCD RX B2"}));
    driver.sendSignal(SIGTERM);
    EXPECT_EQ(driver.waitForExit(), 0);
}

TEST(LumictlEvents, WithoutTheDriverTheStatusSaysUnavailable) {
    testing::installTerminal("320");
    auto result = runLumictl({"events", "--count", "1"});
    EXPECT_EQ(result.status, kExitUnavailable);
    // The message names the device path the tool tried to open; the backslashes are escaped for
    // the C++ literal.
    EXPECT_TRUE(contains(result.err, "does not serve \\\\.\\XQBXMODM")) << result.err;
}

TEST(LumictlCommandLine, HelpDocumentsTheExitStatusesAndMistakesAreUsageErrors) {
    auto help = runLumictl({"--help"});
    EXPECT_EQ(help.status, kExitOk);
    EXPECT_TRUE(contains(help.out, "Exit statuses:"));
    EXPECT_TRUE(contains(help.out, "  64  bad command line"));
    EXPECT_TRUE(help.err.empty());
    // Each wrong command line must give the usage status, leave standard output empty and print a
    // message prefixed "lumictl: ".
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{}, {"frobnicate"}, {"config"}, {"config", "show", "--yaml"},
          {"config", "backup"}, {"events", "--count", "0"}, {"upgrade", "--memory", "4M"}, {"info", "extra"}}) {
        auto result = runLumictl(wrong);
        EXPECT_EQ(result.status, kExitUsage) << (wrong.empty() ? "" : wrong[0]);
        EXPECT_TRUE(result.out.empty());
        EXPECT_TRUE(contains(result.err, "lumictl: ")) << result.err;
    }
}

} // namespace
} // namespace lumitra::lumictl

namespace lumitra::lumictl {
namespace {

// What the completion offers for a command line typed up to its end.
std::string completions(const std::string& typed) {
    // The completion script is found through LUMITRA_SOURCE_DIR, which the test environment must
    // set.
    const std::string script = std::string(std::getenv("LUMITRA_SOURCE_DIR")) + "/lumictl/completion/lumictl.bash";
    // Sources the script, puts the built programs first on PATH, sets COMP_LINE and COMP_POINT to
    // the end of the typed line, calls _lumictl and prints COMPREPLY joined by spaces.
    const std::string program = "source '" + script + "'; PATH=\"$LUMITRA_BIN_DIR:$PATH\"; COMP_LINE=\"$1\"; "
                                "COMP_POINT=${#1}; _lumictl; echo \"${COMPREPLY[*]}\"";
    // "completion" becomes $0 of the bash script and typed becomes $1.
    auto result = runToEnd("/bin/bash", {"-c", program, "completion", typed});
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
}

TEST(LumictlCompletion, OffersCommandsSettingsAndTheirValues) {
    // Covers command names, subcommands by prefix, setting names offered with their '=', values
    // for the last assignment, model names and an option by prefix.
    EXPECT_EQ(completions("lumictl "), "info config upgrade check events help --help\n");
    EXPECT_EQ(completions("lumictl config s"), "show set\n");
    EXPECT_EQ(completions("lumictl config set speak"), "speaking-volume= speakerphone-volume=\n");
    EXPECT_EQ(completions("lumictl config set codec=a-law switch-type=k"), "kt-tdx-100\n");
    EXPECT_EQ(completions("lumictl check --model QBX3"), "QBX310D QBX320D QBX330DX\n");
    EXPECT_EQ(completions("lumictl upgrade --re"), "--resume\n");
}

} // namespace
} // namespace lumitra::lumictl
