/*
 * Helpers for the remover's tests: they run lumienv, map Windows paths into the test environment,
 * and take snapshots of the drive and of HKEY_LOCAL_MACHINE for before-and-after comparisons.
 * footprintComplete and footprintGone judge one model's state from the same footprint facts and
 * probes the product uses, through filesOf, modemEntries and manualEntries.
 */
#include "remover_test_support.h"

#include "lumitra/facts/driver_footprint.h"
#include "lumitra/footprint/probes.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"
#include "lumitra/testsupport/child_process.h"

#include <gtest/gtest.h>

namespace lumitra::drvpurge::testing {

namespace fs = std::filesystem;
using footprint::Folder;

namespace {

// An unknown name records a failure but returns the first model, so the caller keeps running.
const facts::DriverFootprint& footprintNamed(const std::string& modelName) {
    for (const auto& footprint : facts::kDriverFootprints)
        if (footprint.modelName == modelName)
            return footprint;
    ADD_FAILURE() << "no model " << modelName;
    return facts::kDriverFootprints[0];
}

// The INF file is always listed; system file names a model lacks are empty and skipped.
std::vector<footprint::FootprintFile> filesOf(const facts::DriverFootprint& model) {
    std::vector<footprint::FootprintFile> files{{Folder::Inf, model.infFile}};
    for (std::string_view name : {model.deviceDriver, model.portDriver, model.userInterface, model.linkAgent,
                                  model.notifier, model.panelManager})
        if (!name.empty())
            files.push_back({Folder::System, name});
    return files;
}

// Counts modem-class subkeys whose port-driver value equals the model's port driver, the same
// match removeModel deletes by.
size_t modemEntries(const facts::DriverFootprint& model) {
    return footprint::matchingSubkeyCount(model.portDriver, facts::kModemClassKey, facts::kPortDriverValue);
}

size_t manualEntries(const facts::DriverFootprint& model) {
    return footprint::matchingSubkeyCount(model.hardwareId, facts::kManualInstallKey, facts::kHardwareIdValue);
}

} // namespace

// The ASSERT ends only this helper, so the calling test goes on after the failure is recorded.
void lumienv(const std::vector<std::string>& args) {
    const auto result = testsupport::runToEnd("lumienv", args);
    ASSERT_EQ(result.status, 0) << result.err;
}

fs::path hostPath(const std::string& windowsPath) {
    return platform::Environment::current().resolve(windowsPath).value();
}

std::set<std::string> driveListing() {
    std::set<std::string> listing;
    const fs::path drive = platform::Environment::current().root() / "drive_c";
    for (const auto& entry : fs::recursive_directory_iterator(drive)) {
        // Symlinks are checked first because is_directory follows a link to its target.
        const char kind = entry.is_symlink() ? 'l' : entry.is_directory() ? 'd' : 'f';
        // Paths are kept relative to the drive, so listings taken at different times compare equal
        // when nothing changed.
        listing.insert(std::string(1, kind) + " " + entry.path().lexically_relative(drive).string());
    }
    return listing;
}

namespace {

// The left-out key and its whole subtree are skipped by a case-insensitive match on the full path.
// Data bytes are written in decimal, each followed by a comma; bytes 1 and 2 become "1,2,".
void collectValues(const platform::RegistryKey& key, const std::string& leftOut, std::set<std::string>& found) {
    if (platform::equalsIgnoreCase(key.path(), leftOut))
        return;
    for (const auto& [name, value] : key.values()) {
        std::string bytes;
        for (uint8_t byte : value.data)
            bytes += std::to_string(byte) + ",";
        found.insert(key.path() + "\t" + name + "\t" + std::to_string(static_cast<int>(value.type)) + "\t" + bytes);
    }
    for (const std::string& name : key.subkeyNames())
        if (auto subkey = key.openSubkey(name))
            collectValues(*subkey, leftOut, found);
}

} // namespace

std::set<std::string> registryValues(const std::string& leftOut) {
    std::set<std::string> found;
    // If the hive cannot be opened, the set stays empty.
    if (auto hive = platform::RegistryKey::open(platform::Hive::LocalMachine, ""))
        collectValues(*hive, leftOut, found);
    return found;
}

bool footprintComplete(const std::string& modelName) {
    const auto& model = footprintNamed(modelName);
    for (const auto& file : filesOf(model))
        if (!footprint::filePresent(file))
            return false;
    // The counts are exact: a second driver or Plug and Play subkey, a third modem entry or a
    // second INF copy makes the footprint not complete.
    return footprint::subkeyCount(model.driverKey) == 1 && footprint::subkeyCount(model.plugAndPlayKey) == 1 &&
           modemEntries(model) == 2 && manualEntries(model) == 1 && footprint::infMentionCount(model.modelName) == 1;
}

bool footprintGone(const std::string& modelName) {
    const auto& model = footprintNamed(modelName);
    for (const auto& file : filesOf(model))
        if (footprint::filePresent(file))
            return false;
    // The old keys are checked as well; any key a model does not have is empty and skipped.
    for (std::string_view key : {model.driverKey, model.plugAndPlayKey, model.oldDriverKey, model.oldPlugAndPlayKey})
        if (!key.empty() && footprint::subkeyCount(key) != 0)
            return false;
    return modemEntries(model) == 0 && manualEntries(model) == 0 && footprint::infMentionCount(model.modelName) == 0;
}

} // namespace lumitra::drvpurge::testing
