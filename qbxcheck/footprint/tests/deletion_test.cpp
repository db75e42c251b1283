// The deleting operations on a PC built for each test.

#include "footprint_test_support.h"
#include "lumitra/facts/driver_footprint.h"
#include "lumitra/footprint/deletion.h"
#include "lumitra/footprint/probes.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"
#include "lumitra/testsupport/temporary_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumitra::footprint {
namespace {

namespace fs = std::filesystem;
using platform::RegistryError;
using testing::keyExists;
using testing::makeKey;
using testing::writeFile;

// Deletes as the registry does, but records each call and refuses the keys
// it is told to refuse.
struct RecordingDeleter {
    // Every path handed to the deleter, in call order, so the tests can check the deepest-first
    // order.
    std::vector<std::string> calls;
    // Paths answered with Busy, compared ignoring case; those keys are left in place.
    std::vector<std::string> refused;
    bool pretend = false;  // report success without deleting

    KeyDeleter deleter() {
        return [this](std::string_view path) {
            calls.emplace_back(path);
            for (const auto& refusedPath : refused)
                if (platform::equalsIgnoreCase(refusedPath, path))
                    return RegistryError::Busy;
            // Otherwise the real registry deletion runs. With pretend set the key stays but
            // success is reported, which is what the loop guards in deletion are exercised
            // against.
            return pretend ? RegistryError::None : registryKeyDeleter()(path);
        };
    }
};

TEST(FootprintDeleteKeyTree, DeletesTheTreeAndNothingBesideIt) {
    makeKey("Enum\\KORVANIS\\SQBX320D\\0000\\Deeper\\Deepest", {{"x", "1"}});
    makeKey("Enum\\KORVANIS\\SQBX320D\\0001");
    // These siblings share a prefix with the target or differ from it by one character. They show
    // that deletion follows the exact key path.
    makeKey("Enum\\KORVANIS\\SQBX320DX\\0000");
    makeKey("Enum\\KORVANIS\\SQBX3X0D\\0000");
    RecordingDeleter recorder;
    EXPECT_EQ(deleteKeyTree("Enum\\KORVANIS\\SQBX320D", recorder.deleter()), RegistryError::None);
    EXPECT_FALSE(keyExists("Enum\\KORVANIS\\SQBX320D"));
    EXPECT_TRUE(keyExists("Enum\\KORVANIS\\SQBX320DX\\0000"));
    EXPECT_TRUE(keyExists("Enum\\KORVANIS\\SQBX3X0D\\0000"));
    // deleteTree always takes subkey index 0 and recurses before deleting the key itself. So
    // leaves come first, and siblings come in the order enumeration returns them.
    const std::vector<std::string> deepestFirst{
        "Enum\\KORVANIS\\SQBX320D\\0000\\Deeper\\Deepest", "Enum\\KORVANIS\\SQBX320D\\0000\\Deeper",
        "Enum\\KORVANIS\\SQBX320D\\0000", "Enum\\KORVANIS\\SQBX320D\\0001", "Enum\\KORVANIS\\SQBX320D"};
    EXPECT_EQ(recorder.calls, deepestFirst);
}

TEST(FootprintDeleteKeyTree, AMissingKeyIsNotFound) {
    // With the default deleter, a key that cannot be opened gives NotFound and nothing is deleted.
    EXPECT_EQ(deleteKeyTree("Enum\\KORVANIS\\SQBX320D"), RegistryError::NotFound);
}

TEST(FootprintDeleteKeyTree, StopsAtTheFirstSubkeyThatFailsThenDeletesTheKeyItself) {
    makeKey("Enum\\SERENUM\\SQBX330\\0000");
    makeKey("Enum\\SERENUM\\SQBX330\\0001");
    makeKey("Enum\\SERENUM\\SQBX330\\0002");
    RecordingDeleter recorder;
    recorder.refused = {"Enum\\SERENUM\\SQBX330\\0001"};
    // Refusing 0001 makes its deleteTree fail, which breaks the subkey loop. The parent is still
    // handed to the deleter, and refusing it too makes Busy the overall result.
    recorder.refused.push_back("Enum\\SERENUM\\SQBX330");
    EXPECT_EQ(deleteKeyTree("Enum\\SERENUM\\SQBX330", recorder.deleter()), RegistryError::Busy);
    const std::vector<std::string> expected{"Enum\\SERENUM\\SQBX330\\0000", "Enum\\SERENUM\\SQBX330\\0001",
                                            "Enum\\SERENUM\\SQBX330"};
    EXPECT_EQ(recorder.calls, expected);
    // Because the loop broke at 0001, 0002 was never visited.
    EXPECT_TRUE(keyExists("Enum\\SERENUM\\SQBX330\\0002")) << "the loop stopped before it";
}

TEST(FootprintDeleteKeyTree, NeverSpinsOnASubkeyWhoseDeletionSucceedsWithoutEffect) {
    makeKey("Enum\\SERENUM\\SQBX330\\0000\\Below");
    makeKey("Enum\\SERENUM\\SQBX330\\0001");
    RecordingDeleter recorder;
    // With pretend, each key stays at index 0 after its reported deletion. The deletedBefore check
    // breaks the loop when the same name returns, so the calls run Below, 0000, then the root key:
    // three, within the bound of four.
    recorder.pretend = true;
    EXPECT_EQ(deleteKeyTree("Enum\\SERENUM\\SQBX330", recorder.deleter()), RegistryError::None);
    EXPECT_LE(recorder.calls.size(), 4u);
    EXPECT_EQ(recorder.calls.back(), "Enum\\SERENUM\\SQBX330");
}

TEST(FootprintDeleteMatchingSubkeys, DeletesConsecutiveAndScatteredMatchesOnly) {
    const std::string modems(facts::kModemClassKey);
    // Matches at 0000 to 0002 are consecutive, and 0004 and 0006 are scattered. The uppercase
    // entry checks that case is ignored, so five keys go and 0003 and 0005 remain.
    const char* drivers[] = {"xqbxmodm.vxd", "XQBXMODM.VXD", "xqbxmodm.vxd", "serialui.vxd",
                             "xqbxmodm.vxd", "qbxmodem.vxd", "xqbxmodm.vxd"};
    for (int i = 0; i < 7; ++i)
        makeKey(modems + "\\000" + std::to_string(i), {{"PortDriver", drivers[i]}});
    // 0002 has a subkey of its own, so its deletion has to remove a tree, not a single key.
    makeKey(modems + "\\0002\\Init", {{"1", "AT"}});
    // The name at the current index is fetched before the pending match is deleted. After a real
    // deletion the index steps back one to reach the key that moved up. Over these seven subkeys
    // the walk ends with 0003 and 0005 left.
    EXPECT_EQ(deleteMatchingSubkeys(modems, "PortDriver", "xqbxmodm.vxd"), 5u);
    auto left = platform::RegistryKey::open(platform::Hive::LocalMachine, modems)->subkeyNames();
    EXPECT_EQ(left, (std::vector<std::string>{"0003", "0005"}));
    EXPECT_EQ(matchingSubkeyCount("xqbxmodm.vxd", modems, "PortDriver"), 0u);
}

TEST(FootprintDeleteMatchingSubkeys, EndsWhenDeletionsReportSuccessWithoutEffect) {
    const std::string manual(facts::kManualInstallKey);
    for (int i = 0; i < 3; ++i)
        makeKey(manual + "\\000" + std::to_string(i), {{"HardwareID", "SERENUM\\SQBX320"}});
    RecordingDeleter recorder;
    recorder.pretend = true;
    // With pretend, each key still exists after its reported deletion, so deletePending returns
    // false and the index is not stepped back. Each subkey is tried once, three calls in all, and
    // nothing counts as deleted. The lowercase wanted text still matches.
    EXPECT_EQ(deleteMatchingSubkeys(manual, "HardwareID", "serenum\\sqbx320", recorder.deleter()), 0u);
    EXPECT_EQ(recorder.calls.size(), 3u);
    // A parent that cannot be opened gives 0.
    EXPECT_EQ(deleteMatchingSubkeys("Enum\\Root\\Missing", "HardwareID", "x"), 0u);
}

class FootprintFileDeletion : public ::testing::Test {
protected:
    // A file outside the environment, which must survive.
    fs::path outside() {
        // A sibling of the environment root, named after it with "-outside", so it lies outside
        // every drive folder. TearDown removes it.
        const fs::path path = platform::Environment::current().root().parent_path() /
                              (platform::Environment::current().root().filename().string() + "-outside");
        fs::create_directories(path);
        std::ofstream(path / "target.vxd") << "keep me";
        return path;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(platform::Environment::current().root().string() + "-outside", ec);
    }
};

TEST_F(FootprintFileDeletion, DeletesFilesAndReportsAbsentOnes) {
    writeFile("C:\\WINDOWS\\SYSTEM\\xqbx3x0d.vxd", "x");
    // The file is written in lowercase and looked up in uppercase, and the test relies on resolve
    // finding it anyway. The second deletion then gives Absent.
    EXPECT_EQ(deleteFootprintFile({Folder::System, "XQBX3X0D.VXD"}), FileDeletion::Deleted);
    EXPECT_FALSE(filePresent({Folder::System, "XQBX3X0D.VXD"}));
    EXPECT_EQ(deleteFootprintFile({Folder::System, "XQBX3X0D.VXD"}), FileDeletion::Absent);
    writeFile("C:\\WINDOWS\\INF\\XQBXMODM.INF", "x");
    EXPECT_EQ(deleteFootprintFile({Folder::Inf, "XQBXMODM.INF"}), FileDeletion::Deleted);
}

TEST_F(FootprintFileDeletion, ALinkIsRemovedAsALinkAndItsTargetStays) {
    const fs::path target = outside() / "target.vxd";
    const fs::path link = testing::hostPath("C:\\WINDOWS\\SYSTEM\\XQBX3X0D.VXD");
    // The link points outside, but only the folder holding the entry is judged, and that folder is
    // inside. unlinkat removes the link and leaves its target.
    fs::create_symlink(target, link);
    EXPECT_EQ(deleteFootprintFile({Folder::System, "XQBX3X0D.VXD"}), FileDeletion::Deleted);
    EXPECT_FALSE(entryExists(link));
    EXPECT_EQ(testing::readFile(target), "keep me");
}

TEST_F(FootprintFileDeletion, ADirectoryIsNoFileAndIsKept) {
    const fs::path folder = testing::hostPath("C:\\WINDOWS\\SYSTEM\\FPANEL.EXE");
    fs::create_directories(folder / "inside");
    // unlinkat with flag 0 refuses a directory, full or empty, so both tries give Failed.
    EXPECT_EQ(deleteFootprintFile({Folder::System, "FPANEL.EXE"}), FileDeletion::Failed);
    fs::remove(folder / "inside");
    EXPECT_EQ(deleteFootprintFile({Folder::System, "FPANEL.EXE"}), FileDeletion::Failed) << "even empty";
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(FootprintFileDeletion, NothingOutsideTheEnvironmentsDrivesIsDeleted) {
    const fs::path away = outside();
    // The system folder itself leads out of the environment.
    const fs::path system = testing::hostPath("C:\\WINDOWS\\SYSTEM");
    fs::remove_all(system);
    // With the system folder replaced by a link outside, the opened folder resolves outside the
    // root and insideEnvironmentDrives refuses it.
    fs::create_directory_symlink(away, system);
    EXPECT_EQ(deleteFootprintFile({Folder::System, "target.vxd"}), FileDeletion::Failed);
    EXPECT_EQ(testing::readFile(away / "target.vxd"), "keep me");
    // Z: is the host's own root.
    const std::string onZ = platform::Environment::current().windowsPathOf(away / "target.vxd");
    ASSERT_EQ(onZ.substr(0, 2), "Z:");
    // The file lies outside the environment root altogether, so its relative path starts with ".."
    // and the drive test refuses it.
    EXPECT_EQ(deleteEnvironmentFile(*platform::Environment::current().resolve(onZ)), FileDeletion::Failed);
    EXPECT_EQ(testing::readFile(away / "target.vxd"), "keep me");
}

TEST_F(FootprintFileDeletion, DeletesOnlyTheInfCopiesThatMentionTheModel) {
    const std::string mentions = "[Version]\nQBX320D\n";
    writeFile("C:\\WINDOWS\\INF\\oem0.inf", mentions);
    writeFile("C:\\WINDOWS\\INF\\oem1.inf", "[Version]\nQBX330DX\n");
    writeFile("C:\\WINDOWS\\INF\\oem2.inf", mentions);
    // oem3 names the model only in its first line, which infMentionsEach skips, so it stays.
    writeFile("C:\\WINDOWS\\INF\\oem3.inf", "; QBX320D only here\n[Version]\n");
    // The other folder's pattern takes any .inf name, so this copy counts. XQBXMODM.INF has no oem
    // prefix and is not listed as a copy.
    writeFile("C:\\WINDOWS\\INF\\OTHER\\Lumitra320.inf", mentions);
    writeFile("C:\\WINDOWS\\INF\\XQBXMODM.INF", mentions);
    const fs::path target = outside() / "target.vxd";
    std::ofstream(target) << mentions;
    // The mention is read through the link, since open follows it, but only the link itself is
    // deleted.
    fs::create_symlink(target, testing::hostPath("C:\\WINDOWS\\INF\\oem4.inf"));

    std::vector<fs::path> failures;
    // Four go: oem0, oem2, oem4 and the copy under other.
    EXPECT_EQ(deleteInfCopiesMentioning("QBX320D", [&](const fs::path& copy) { failures.push_back(copy); }), 4u);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(infMentionCount("QBX320D"), 0u);
    EXPECT_EQ(infMentionCount("QBX330DX"), 1u);
    EXPECT_TRUE(filePresent({Folder::Inf, "oem3.inf"}));
    EXPECT_TRUE(filePresent({Folder::Inf, "XQBXMODM.INF"})) << "the INF itself is no copy";
    EXPECT_EQ(testing::readFile(target), mentions) << "the link went, its target stays";
}

TEST_F(FootprintFileDeletion, ACopyThatCannotBeDeletedIsReportedAndTheOthersGo) {
    const std::string mentions = "[Version]\nQBX320D\n";
    writeFile("C:\\WINDOWS\\INF\\oem0.inf", mentions);
    writeFile("C:\\WINDOWS\\INF\\oem1.inf", mentions);
    // A folder named like a copy cannot be read, so it mentions nothing; a
    // copy in a folder leading outside cannot be deleted.
    const fs::path away = outside();
    std::ofstream(away / "oem.inf") << mentions;
    const fs::path other = testing::hostPath("C:\\WINDOWS\\INF\\OTHER");
    // Linking the other folder outside leaves its copy readable as a mention but not deletable. So
    // the callback receives it while oem0 and oem1 are still deleted.
    fs::create_directory_symlink(away, other);
    std::vector<fs::path> failures;
    EXPECT_EQ(deleteInfCopiesMentioning("QBX320D", [&](const fs::path& copy) { failures.push_back(copy); }), 2u);
    // Only a Failed result reaches the callback; Absent ones are not reported.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].filename(), "oem.inf");
    EXPECT_TRUE(fs::exists(away / "oem.inf"));
}

TEST(FootprintResetDialupPacketSize, ResetsEveryDialupAdapterAndNoOtherAdapter) {
    const std::string net(facts::kNetClassKey);
    // The adapter names differ in case and matching ignores it, so 0000 and 0002 are reset and
    // 0001 is not.
    makeKey(net + "\\0000", {{"AdapterName", "ms$ppp"}, {"IPMTU", "1500"}});
    makeKey(net + "\\0000\\Ndi\\params\\IPMTU", {{"(Default)", "576"}});
    makeKey(net + "\\0001", {{"AdapterName", "NE2000"}, {"IPMTU", "1500"}});
    // 0002 has neither IPMTU nor the parameter key; the value is written and the key is created.
    makeKey(net + "\\0002", {{"AdapterName", "MS$PPP"}});
    EXPECT_EQ(resetDialupPacketSize(), 2u);
    for (const char* adapter : {"\\0000", "\\0002"}) {
        auto key = platform::RegistryKey::open(platform::Hive::LocalMachine, net + adapter);
        auto mtu = key->query("IPMTU");
        ASSERT_TRUE(mtu) << adapter;
        EXPECT_EQ(mtu->type, platform::ValueType::String);
        // The value is stored as a string of two bytes, the digit and its terminating zero.
        EXPECT_EQ(mtu->data, (std::vector<uint8_t>{'0', 0})) << "written with its terminating zero";
        auto parameters = key->openSubkey("Ndi\\params\\IPMTU");
        ASSERT_TRUE(parameters) << adapter;
        EXPECT_EQ(parameters->queryString("(Default)", 128), "0");
        EXPECT_EQ(parameters->queryString("(기본값)", 128), "0");
    }
    auto other = platform::RegistryKey::open(platform::Hive::LocalMachine, net + "\\0001");
    EXPECT_EQ(other->queryString("IPMTU", 128), "1500");
    // No parameter key is created under an adapter that does not match.
    EXPECT_FALSE(other->openSubkey("Ndi"));
}

TEST(FootprintResetDialupPacketSize, WithoutTheNetworkClassNothingIsWritten) {
    EXPECT_EQ(resetDialupPacketSize(), 0u);
    // Without the class key, nothing is created, not even that key.
    EXPECT_FALSE(keyExists(facts::kNetClassKey));
}

} // namespace
} // namespace lumitra::footprint
