// The footprints lumienv leaves, as the probes find them.

#include "lumitra/facts/driver_footprint.h"
#include "lumitra/footprint/probes.h"
#include "lumitra/platform/environment.h"
#include "lumitra/testsupport/child_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace lumitra::footprint {
namespace {

namespace fs = std::filesystem;
using testsupport::runToEnd;

// Runs lumienv to the end. Status 0 is success and 2 is a refusal; any other status fails the test
// with lumienv's error output but is still returned for the caller to compare.
int lumienv(const std::vector<std::string>& args) {
    const auto result = runToEnd("lumienv", args);
    EXPECT_TRUE(result.status == 0 || result.status == 2) << result.err;
    return result.status;
}

const DriverFootprint& footprint(DriverModel model) {
    return facts::footprintOf(model);
}

// True when every non-empty system-folder name of the model is present and its INF file is in the
// INF folder. Empty names are skipped, so a model without a given part still passes.
bool hasFiles(const DriverFootprint& model) {
    for (std::string_view name : {model.deviceDriver, model.portDriver, model.userInterface, model.linkAgent,
                                  model.notifier, model.panelManager})
        if (!name.empty() && !filePresent({Folder::System, name}))
            return false;
    return filePresent({Folder::Inf, model.infFile});
}

TEST(LumienvInstallDriver, LeavesEveryPartOfTheFootprintAskedFor) {
    // Asks for every optional part: Plug and Play keys, a manual-install entry, old driver keys,
    // three modem entries and two INF copies, each counted below.
    ASSERT_EQ(lumienv({"install-driver", "320", "--pnp", "--manual", "--old", "--modems", "3", "--inf-copies", "2"}),
              0);
    const DriverFootprint& model = footprint(DriverModel::Qbx320d);
    EXPECT_TRUE(hasFiles(model));
    for (std::string_view key : {model.driverKey, model.plugAndPlayKey, model.oldDriverKey, model.oldPlugAndPlayKey})
        EXPECT_EQ(subkeyCount(key), 1u) << key;
    EXPECT_EQ(matchingSubkeyCount(model.portDriver, facts::kModemClassKey, facts::kPortDriverValue), 3u);
    EXPECT_EQ(matchingSubkeyCount(model.hardwareId, facts::kManualInstallKey, facts::kHardwareIdValue), 1u);
    EXPECT_EQ(infMentionCount(model.modelName), 2u);
    // installedModels reports QBX320D alone, in the second of its five slots.
    EXPECT_EQ(installedModels(), (std::array<bool, 5>{false, true, false, false, false}));

    // The suite's own tools are the built programs, so the installed suite runs.
    const fs::path bin = std::getenv("LUMITRA_BIN_DIR");
    // Only file sizes are compared, as a sign that the built tools from LUMITRA_BIN_DIR were
    // installed under their Windows names.
    const auto system = *platform::Environment::current().resolve("C:\\WINDOWS\\SYSTEM");
    EXPECT_EQ(fs::file_size(system / "FPANEL.EXE"), fs::file_size(bin / "fpanel"));
    EXPECT_EQ(fs::file_size(system / "XQBXBACP.EXE"), fs::file_size(bin / "qbxbacp"));
    EXPECT_EQ(fs::file_size(system / "SQBXVIEW.EXE"), fs::file_size(bin / "sqbxview"));
}

TEST(LumienvInstallDriver, DefaultsToTheDriverKeyTwoModemsAndOneCopy) {
    // Model names are taken in any case. The second install, of another model with one modem
    // entry, lets its port driver be counted apart from the first model's default two.
    ASSERT_EQ(lumienv({"install-driver", "QBX310D"}), 0);
    ASSERT_EQ(lumienv({"install-driver", "qbx330dx", "--modems", "1"}), 0);
    const DriverFootprint& model = footprint(DriverModel::Qbx310d);
    EXPECT_TRUE(hasFiles(model));
    EXPECT_EQ(subkeyCount(model.driverKey), 1u);
    // Without --pnp the Plug and Play key gets no subkey, and without --manual the manual-install
    // key stays empty.
    EXPECT_EQ(subkeyCount(model.plugAndPlayKey), 0u);
    EXPECT_EQ(matchingSubkeyCount(model.portDriver, facts::kModemClassKey, facts::kPortDriverValue), 2u);
    EXPECT_EQ(matchingSubkeyCount("sqbxmodm.vxd", facts::kModemClassKey, facts::kPortDriverValue), 1u);
    EXPECT_EQ(subkeyCount(facts::kManualInstallKey), 0u);
    // Each install leaves one INF copy naming its own model; QBX320D was not installed, so nothing
    // mentions it.
    EXPECT_EQ(infMentionCount("QBX310D"), 1u);
    EXPECT_EQ(infMentionCount("QBX330DX"), 1u);
    EXPECT_EQ(infMentionCount("QBX320D"), 0u);
}

TEST(LumienvInstallDriver, RefusesWhatCannotBeInstalled) {
    // Each of these exits with 2: an old driver the model lacks, an unknown model, --modems
    // without a count or with a negative one, and no model at all.
    EXPECT_EQ(lumienv({"install-driver", "QBX310D", "--old"}), 2) << "the QBX310D has no old driver";
    EXPECT_EQ(lumienv({"install-driver", "QBX999"}), 2);
    EXPECT_EQ(lumienv({"install-driver", "320", "--modems"}), 2);
    EXPECT_EQ(lumienv({"install-driver", "320", "--modems", "-1"}), 2);
    EXPECT_EQ(lumienv({"install-driver"}), 2);
    // None of the refused calls leaves a model installed.
    EXPECT_EQ(installedModels(), (std::array<bool, 5>{}));
}

TEST(LumienvInstallDialup, LeavesTheAdapterTcpIpAndTheFiles) {
    ASSERT_EQ(lumienv({"install-dialup"}), 0);
    // Installing a second time checks that the entries are not duplicated.
    ASSERT_EQ(lumienv({"install-dialup"}), 0);
    EXPECT_EQ(subkeyCount(facts::kDialupAdapterKey), 1u);
    EXPECT_EQ(matchingSubkeyCount(facts::kTcpIpDescription, facts::kNetTransportKey, facts::kDriverDescValue,
                                  facts::kDriverDateValue),
              1u)
        << "installing twice leaves one entry";
    EXPECT_EQ(matchingSubkeyCount(facts::kDialupAdapterName, facts::kNetClassKey, facts::kAdapterNameValue), 1u);
    for (std::string_view name : facts::kDialupSystemFiles)
        EXPECT_TRUE(filePresent({Folder::System, name})) << name;
    EXPECT_TRUE(filePresent({Folder::Inf, facts::kDialupInfFile}));
}

TEST(LumienvInstallDialup, LeavesOutWhatItIsTold) {
    // Names given to --missing match whatever their case, so "rnanp.dll" leaves out RNANP.DLL.
    ASSERT_EQ(lumienv({"install-dialup", "--no-tcpip", "--no-adapter", "--missing", "rnanp.dll", "--missing",
                       "NETTRANS.INF"}),
              0);
    EXPECT_EQ(subkeyCount(facts::kDialupAdapterKey), 0u);
    EXPECT_EQ(subkeyCount(facts::kNetTransportKey), 0u);
    EXPECT_EQ(subkeyCount(facts::kNetClassKey), 0u);
    EXPECT_TRUE(filePresent({Folder::System, "PPPMAC.VXD"}));
    EXPECT_FALSE(filePresent({Folder::System, "RNANP.DLL"}));
    EXPECT_FALSE(filePresent({Folder::Inf, "NETTRANS.INF"}));
    // WIN.INI given to --missing is refused with status 2.
    EXPECT_EQ(lumienv({"install-dialup", "--missing", "WIN.INI"}), 2);
}

TEST(LumienvWindowsVersion, WritesTheVersionAndInitWrites98OnlyWhenNoneIsThere) {
    // On an empty environment init writes 98.
    ASSERT_EQ(lumienv({"init"}), 0);
    EXPECT_EQ(windowsVersion(), 98);
    struct Case {
        const char* word;
        int version;
    } cases[] = {{"95", 95}, {"OTHER", 0}, {"98", 98}, {"95", 95}};
    for (const Case& c : cases) {
        ASSERT_EQ(lumienv({"windows-version", c.word}), 0) << c.word;
        EXPECT_EQ(windowsVersion(), c.version) << c.word;
    }
    ASSERT_EQ(lumienv({"init"}), 0);
    EXPECT_EQ(windowsVersion(), 95) << "init keeps the version set";
    // A version word such as 2000 is refused with status 2.
    EXPECT_EQ(lumienv({"windows-version", "2000"}), 2);
}

} // namespace
} // namespace lumitra::footprint
