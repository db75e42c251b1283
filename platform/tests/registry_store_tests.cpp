// Keys and values of the registry store, in a fresh environment per test.

#include "registry_test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace lumitra::platform {
namespace {

using testing::TemporaryRegistry;

// Copies each character of the view as one byte and adds no terminating zero, so a view built with
// an explicit length keeps its embedded zeros; for example, the 5-byte view "a\0b\0\0" gives 5
// bytes.
std::vector<uint8_t> bytesOf(std::string_view text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Reads the whole file as raw bytes so that a test can compare the file before and after the store
// touched it.
std::string fileContents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets a new TemporaryRegistry, whose constructor makes its own fresh environment the
// one this process uses, so no test sees another's keys.
class RegistryStore : public ::testing::Test {
protected:
    TemporaryRegistry registry;
};

TEST_F(RegistryStore, ValuesOfEveryTypeReadBackAsWrittenAfterReopening) {
    // The cases cover the empty name, non-ASCII UTF-8 text, zeros inside and at the end of the
    // data, an empty binary value, a string without its terminating zero, and a raw type code cast
    // from an integer, all of which must come back byte for byte.
    const std::vector<std::pair<std::string, RegistryValue>> written{
        {"Connected TA", RegistryValue::string("320")},
        {"", RegistryValue::string("default value")},
        {"Title", RegistryValue::string("교환기 및 부가 서비스 설정")},
        {"DosShowWin", RegistryValue::number(0xDEADBEEF)},
        {"Pattern", RegistryValue::binary({0x00, 0x01, 0x7F, 0x80, 0xFF})},
        {"Empty", RegistryValue::binary({})},
        {"Path", RegistryValue{ValueType::ExpandString, bytesOf(std::string_view("%windir%\\system\0", 17))}},
        {"List", RegistryValue{ValueType::MultiString, bytesOf(std::string_view("a\0b\0\0", 5))}},
        {"Unterminated", RegistryValue{ValueType::String, bytesOf("COM2")}},
        {"Quad", RegistryValue{static_cast<ValueType>(11), {1, 2, 3, 4, 5, 6, 7, 8}}},
    };
    auto key = RegistryKey::create(Hive::CurrentUser, "Software\\Lumitra ISDN");
    ASSERT_TRUE(key);
    for (const auto& [name, value] : written)
        ASSERT_TRUE(key->set(name, value)) << name;

    // Reopening makes the reads below come from the file rather than from this process's
    // connection.
    registry.reopen();
    key = RegistryKey::open(Hive::CurrentUser, "Software\\Lumitra ISDN");
    ASSERT_TRUE(key);
    for (const auto& [name, value] : written) {
        auto read = key->query(name);
        ASSERT_TRUE(read) << name;
        EXPECT_EQ(read->type, value.type) << name;
        EXPECT_EQ(read->data, value.data) << name;
    }
    // The index loop compares names only, so it holds only if values() lists values in the order
    // they were first set.
    auto all = key->values();
    ASSERT_EQ(all.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(all[i].first, written[i].first) << "values come back in creation order";

    EXPECT_EQ(key->query("Connected TA")->text(), "320");
    EXPECT_EQ(key->query("DosShowWin")->asNumber(), 0xDEADBEEFu);
    // The string "320" is stored with its terminating zero as the bytes 33 32 30 00, and asNumber
    // reads these four bytes little-endian, giving 0x00303233.
    EXPECT_EQ(key->query("Connected TA")->asNumber(), 0x00303233u) << "any 4 bytes read as a number";
    // Pattern holds 5 bytes, not 4, so asNumber gives no value.
    EXPECT_FALSE(key->query("Pattern")->asNumber());
}

TEST_F(RegistryStore, RewritingAValueReplacesItInPlace) {
    auto key = RegistryKey::create(Hive::CurrentUser, "Software\\Lumitra ISDN");
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->set("Switch Type", RegistryValue::string("5")));
    ASSERT_TRUE(key->set("PROTOCOL", RegistryValue::string("1")));
    // "switch type" matches the existing "Switch Type", so the value is replaced and the count
    // stays at 2, while the type changes from string to Number.
    ASSERT_TRUE(key->set("switch type", RegistryValue::number(7)));

    auto all = key->values();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].first, "Switch Type") << "the first spelling stays";
    EXPECT_EQ(all[0].second.type, ValueType::Number);
    EXPECT_EQ(all[0].second.asNumber(), 7u);
}

TEST_F(RegistryStore, NamesCompareIgnoringAsciiCaseAndKeepTheirSpelling) {
    auto created = RegistryKey::create(Hive::CurrentUser, "Software\\Lumitra ISDN\\Firmware");
    ASSERT_TRUE(created);
    ASSERT_TRUE(created->set("savepass", RegistryValue::number(1)));

    // The path is looked up ignoring case, but path() returns the spelling under which each key
    // was created.
    auto opened = RegistryKey::open(Hive::CurrentUser, "SOFTWARE\\lumitra isdn\\FIRMWARE");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->path(), "Software\\Lumitra ISDN\\Firmware");
    EXPECT_EQ(opened->query("SavePass")->asNumber(), 1u);

    // Creating a key that already exists opens it and adds no second subkey, as the single name in
    // subkeyNames shows.
    auto again = RegistryKey::create(Hive::CurrentUser, "software\\LUMITRA ISDN");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->path(), "Software\\Lumitra ISDN");
    EXPECT_EQ(again->subkeyNames(), std::vector<std::string>{"Firmware"});

    // Only ASCII letters fold, as in the names these programs use.
    ASSERT_TRUE(created->set("Résumé", RegistryValue::string("x")));
    // The error starts as None, so the NotFound check proves that query itself wrote it.
    RegistryError error = RegistryError::None;
    EXPECT_FALSE(created->query("RÉSUMÉ", &error));
    EXPECT_EQ(error, RegistryError::NotFound);
    EXPECT_TRUE(created->query("résumé"));
}

TEST_F(RegistryStore, HivesAreSeparate) {
    ASSERT_TRUE(RegistryKey::create(Hive::LocalMachine, "Software\\Only Here"));
    EXPECT_FALSE(RegistryKey::open(Hive::CurrentUser, "Software\\Only Here"));
    // An empty path opens the hive's root, whose path() is empty and whose first subkey is the one
    // created above.
    auto hive = RegistryKey::open(Hive::LocalMachine, "");
    ASSERT_TRUE(hive);
    EXPECT_EQ(hive->path(), "");
    EXPECT_EQ(hive->subkeyName(0), "Software");
}

TEST_F(RegistryStore, SubkeysEnumerateByIndexInCreationOrder) {
    auto parent = RegistryKey::create(Hive::LocalMachine, "Enum\\Root\\Net");
    ASSERT_TRUE(parent);
    for (const char* name : {"0002", "0000", "zeta", "Alpha"})
        ASSERT_TRUE(parent->createSubkey(name));
    ASSERT_TRUE(parent->createSubkey("ZETA")) << "opens the existing key";

    std::vector<std::string> byIndex;
    // The loop stops at the first index for which subkeyName returns no value.
    for (uint32_t index = 0; auto name = parent->subkeyName(index); ++index)
        byIndex.push_back(*name);
    EXPECT_EQ(byIndex, (std::vector<std::string>{"0002", "0000", "zeta", "Alpha"}));
    EXPECT_EQ(parent->subkeyNames(), byIndex);
    EXPECT_FALSE(parent->subkeyName(4));

    // After a deletion the later keys move up one index, which the driver
    // remover relies on when it holds its index back.
    ASSERT_TRUE(deleteRegistryKey(Hive::LocalMachine, "Enum\\Root\\Net\\0000"));
    // Before the deletion "zeta" was at index 2; with "0000" gone from index 1 it moves to 1, and
    // index 3 is now past the end.
    EXPECT_EQ(parent->subkeyName(1), "zeta");
    EXPECT_FALSE(parent->subkeyName(3));
}

TEST_F(RegistryStore, DeletingAKeyRemovesItsWholeTreeAndNothingElse) {
    auto deep = RegistryKey::create(Hive::LocalMachine, "System\\Services\\Class\\Modem\\0000");
    auto sibling = RegistryKey::create(Hive::LocalMachine, "System\\Services\\Class\\Net");
    ASSERT_TRUE(deep && sibling);
    ASSERT_TRUE(deep->set("AttachedTo", RegistryValue::string("COM2")));
    ASSERT_TRUE(sibling->set("Class", RegistryValue::string("Net")));
    // This handle stays open across the deletion so that the checks further down can test a handle
    // to the deleted tree.
    auto modem = RegistryKey::open(Hive::LocalMachine, "System\\Services\\Class\\Modem");
    ASSERT_TRUE(modem);

    // The path is given in a different case from the one used at creation; deletion matches it
    // ignoring case.
    ASSERT_TRUE(deleteRegistryKey(Hive::LocalMachine, "SYSTEM\\services\\class\\modem"));

    RegistryError error = RegistryError::None;
    EXPECT_FALSE(RegistryKey::open(Hive::LocalMachine, "System\\Services\\Class\\Modem\\0000", &error));
    EXPECT_EQ(error, RegistryError::NotFound);
    EXPECT_EQ(sibling->query("Class")->text(), "Net");

    // A key still open on the deleted tree refuses, even once a key of the
    // same name exists again.
    ASSERT_TRUE(RegistryKey::create(Hive::LocalMachine, "System\\Services\\Class\\Modem\\0000"));
    // The key "deep" refers to the deleted key, not to the new key of the same path, so query, set
    // and createSubkey all fail with NotFound.
    EXPECT_FALSE(deep->query("AttachedTo", &error));
    EXPECT_EQ(error, RegistryError::NotFound);
    EXPECT_FALSE(deep->set("AttachedTo", RegistryValue::string("COM3"), &error));
    EXPECT_EQ(error, RegistryError::NotFound);
    // The recreated Modem key has a subkey "0000", but the stale handle lists nothing.
    EXPECT_FALSE(modem->subkeyName(0));
    EXPECT_FALSE(modem->createSubkey("New", &error));
    EXPECT_EQ(error, RegistryError::NotFound);

    EXPECT_FALSE(deleteRegistryKey(Hive::LocalMachine, "System\\Nowhere", &error));
    EXPECT_EQ(error, RegistryError::NotFound);
    // An empty path names the hive root, which cannot be deleted and gives InvalidName rather than
    // NotFound.
    EXPECT_FALSE(deleteRegistryKey(Hive::LocalMachine, "", &error));
    EXPECT_EQ(error, RegistryError::InvalidName);
    // Only the Modem tree went, so its ancestors still open.
    EXPECT_TRUE(RegistryKey::open(Hive::LocalMachine, "System\\Services"));
}

TEST_F(RegistryStore, DeletingAValue) {
    auto key = RegistryKey::create(Hive::CurrentUser, "Software\\Lumitra ISDN");
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->set("FPANEL View", RegistryValue::string("1")));
    ASSERT_TRUE(key->set("PROTOCOL", RegistryValue::string("2")));

    RegistryError error = RegistryError::None;
    EXPECT_TRUE(key->deleteValue("fpanel view", &error));
    EXPECT_EQ(error, RegistryError::None);
    EXPECT_FALSE(key->query("FPANEL View", &error));
    EXPECT_EQ(error, RegistryError::NotFound);
    EXPECT_FALSE(key->deleteValue("FPANEL View", &error));
    EXPECT_EQ(error, RegistryError::NotFound);
    EXPECT_EQ(key->values().size(), 1u);
}

TEST_F(RegistryStore, KeyPaths) {
    struct Case {
        std::string path;
        RegistryError error;  // of create
        std::string stored;
    };
    // A name of 256 characters is rejected and one of 255 is accepted, as the last two cases show.
    const std::string longName(256, 'k');
    // A trailing backslash and one leading backslash are dropped, while an empty name between two
    // backslashes is rejected.
    const std::vector<Case> cases{
        {"Software\\A", RegistryError::None, "Software\\A"},
        {"Software\\A\\", RegistryError::None, "Software\\A"},
        {"\\Ndi\\params\\IPMTU", RegistryError::None, "Ndi\\params\\IPMTU"},
        {"", RegistryError::None, ""},
        {"Software\\\\A", RegistryError::InvalidName, ""},
        {"\\\\A", RegistryError::InvalidName, ""},
        {"Software\\" + longName, RegistryError::InvalidName, ""},
        {"Software\\" + longName.substr(1), RegistryError::None, "Software\\" + longName.substr(1)},
    };
    for (const Case& c : cases) {
        // Busy is never expected, so each case proves that create wrote the error, including None
        // on success.
        RegistryError error = RegistryError::Busy;
        auto key = RegistryKey::create(Hive::CurrentUser, c.path, &error);
        EXPECT_EQ(error, c.error) << c.path;
        if (key) {
            EXPECT_EQ(key->path(), c.stored) << c.path;
        }
        // Each case requires a key to be returned exactly when no error is reported.
        EXPECT_EQ(key.has_value(), c.error == RegistryError::None) << c.path;
    }
    RegistryError error = RegistryError::None;
    EXPECT_FALSE(RegistryKey::open(Hive::CurrentUser, "Software\\Missing\\Deeper", &error));
    EXPECT_EQ(error, RegistryError::NotFound);
}

TEST_F(RegistryStore, QueryStringFitsOnlyWithItsTerminatingZero) {
    auto key = RegistryKey::create(Hive::CurrentUser, "Software\\Lumitra ISDN");
    ASSERT_TRUE(key);
    struct Case {
        const char* label;
        RegistryValue value;
        size_t bufferSize;
        std::optional<std::string> text;
        RegistryError error;
    };
    // A string needs room for its text plus one zero: "320" fits in 4 and "3200" needs 5; the
    // unterminated "COM2" also needs 5, and "한글" is 6 UTF-8 bytes and so needs 7. The number 0x33
    // is stored as 33 00 00 00 and reads as "3". A 16-byte binary value fits a 16-byte buffer
    // exactly, and a 17-byte one does not.
    const std::vector<Case> cases{
        {"three digits in 4 bytes", RegistryValue::string("320"), 4, "320", RegistryError::None},
        {"four digits in 4 bytes", RegistryValue::string("3200"), 4, std::nullopt, RegistryError::MoreData},
        {"four digits in 5 bytes", RegistryValue::string("3200"), 5, "3200", RegistryError::None},
        {"unterminated in its own length", {ValueType::String, bytesOf("COM2")}, 4, std::nullopt, RegistryError::MoreData},
        {"unterminated with room for a zero", {ValueType::String, bytesOf("COM2")}, 5, "COM2", RegistryError::None},
        {"empty string in 1 byte", RegistryValue::string(""), 1, "", RegistryError::None},
        {"empty string in 0 bytes", RegistryValue::string(""), 0, std::nullopt, RegistryError::MoreData},
        {"Korean in exact size", RegistryValue::string("한글"), 7, "한글", RegistryError::None},
        {"number in 4 bytes", RegistryValue::number(0x33), 4, "3", RegistryError::None},
        {"binary filling the buffer", RegistryValue::binary(bytesOf("0123456789abcdef")), 16, "0123456789abcdef",
         RegistryError::None},
        {"binary one byte too long", RegistryValue::binary(bytesOf("0123456789abcdefg")), 16, std::nullopt,
         RegistryError::MoreData},
    };
    for (const Case& c : cases) {
        // Every case rewrites the same value name, which the in-place replacement of values
        // allows.
        ASSERT_TRUE(key->set("Probe", c.value)) << c.label;
        RegistryError error = RegistryError::Busy;
        EXPECT_EQ(key->queryString("Probe", c.bufferSize, &error), c.text) << c.label;
        EXPECT_EQ(error, c.error) << c.label;
    }
    RegistryError error = RegistryError::None;
    EXPECT_FALSE(key->queryString("Missing", 16, &error));
    EXPECT_EQ(error, RegistryError::NotFound);
}

TEST(RegistryPath, ParsesRootKeysAndPaths) {
    struct Case {
        std::string_view text;
        std::optional<std::pair<Hive, std::string>> parsed;
    };
    // Root names are matched in full or in short form and ignoring case, and HKEY_CLASSES_ROOT
    // becomes Software\Classes under LocalMachine. HKEY_USERS, a path with no root, an empty name
    // between backslashes and the empty string all give no result.
    const std::vector<Case> cases{
        {"HKEY_LOCAL_MACHINE\\Software\\X", std::pair{Hive::LocalMachine, std::string("Software\\X")}},
        {"hklm\\Enum\\Root", std::pair{Hive::LocalMachine, std::string("Enum\\Root")}},
        {"HKEY_CURRENT_USER", std::pair{Hive::CurrentUser, std::string()}},
        {"HKCU\\Software\\Lumitra ISDN\\", std::pair{Hive::CurrentUser, std::string("Software\\Lumitra ISDN")}},
        {"HKEY_CLASSES_ROOT\\.reg", std::pair{Hive::LocalMachine, std::string("Software\\Classes\\.reg")}},
        {"HKEY_USERS\\.DEFAULT", std::nullopt},
        {"Software\\X", std::nullopt},
        {"HKCU\\A\\\\B", std::nullopt},
        {"HKLM\\\\Software", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseRegistryPath(c.text), c.parsed) << c.text;
    EXPECT_EQ(hiveName(Hive::LocalMachine), "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(hiveName(Hive::CurrentUser), "HKEY_CURRENT_USER");
}

TEST_F(RegistryStore, AMissingStoreIsCreatedOnFirstUse) {
    // This directory does not exist yet, and selecting its environment does not create it, as the
    // next assertion checks.
    const std::filesystem::path root = registry.root() / "new" / "environment";
    useRegistryOf(Environment(root));
    ASSERT_FALSE(std::filesystem::exists(root));

    // Opening a missing key fails, yet this first use of the store creates its file.
    EXPECT_FALSE(RegistryKey::open(Hive::CurrentUser, "Software\\Lumitra ISDN"));
    EXPECT_TRUE(std::filesystem::exists(Environment(root).registryFile()));
    auto key = RegistryKey::create(Hive::CurrentUser, "Software\\Lumitra ISDN");
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->set("Connected TA", RegistryValue::string("330")));
}

TEST_F(RegistryStore, AnEmptyStoreFileIsSetUpAsANewStore) {
    // Truncates the store file to zero bytes before it is opened again.
    std::ofstream(registry.file()).close();
    registry.reopen();
    auto key = RegistryKey::create(Hive::CurrentUser, "Software");
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->set("x", RegistryValue::number(1)));
}

TEST_F(RegistryStore, AFileThatIsNoRegistryStoreIsReportedAndLeftAlone) {
    // Writes a valid SQLite database that holds only an unrelated table, so the file opens as a
    // database but has none of the store's tables.
    auto foreignDatabase = [](const std::filesystem::path& file) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE other(x); INSERT INTO other VALUES(1);", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    };
    auto garbage = [](const std::filesystem::path& file) {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 2000; ++i)
            out << "not a database " << i << '\n';
    };
    using MakeFile = std::function<void(const std::filesystem::path&)>;
    // Each kind of foreign file is tried in turn; the old file is removed first so that each one
    // starts from nothing.
    for (const MakeFile& makeFile : {MakeFile(garbage), MakeFile(foreignDatabase)}) {
        std::filesystem::remove(registry.file());
        makeFile(registry.file());
        // The bytes are kept to prove at the end that open, create and delete wrote nothing to the
        // foreign file.
        const std::string before = fileContents(registry.file());
        registry.reopen();

        RegistryError error = RegistryError::None;
        EXPECT_FALSE(RegistryKey::open(Hive::CurrentUser, "", &error));
        EXPECT_EQ(error, RegistryError::Corrupt);
        EXPECT_FALSE(RegistryKey::create(Hive::CurrentUser, "Software", &error));
        EXPECT_EQ(error, RegistryError::Corrupt);
        EXPECT_FALSE(deleteRegistryKey(Hive::CurrentUser, "Software", &error));
        EXPECT_EQ(error, RegistryError::Corrupt);
        EXPECT_EQ(fileContents(registry.file()), before);
    }
}

TEST_F(RegistryStore, DamagedPagesGiveCorruptNotACrash) {
    auto key = RegistryKey::create(Hive::CurrentUser, "Software\\Lumitra ISDN");
    ASSERT_TRUE(key);
    // 200 values of 300 bytes each, about 60,000 bytes, spread the store over many 4,096-byte
    // pages beyond the first.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(key->set("value " + std::to_string(i), RegistryValue::binary(std::vector<uint8_t>(300, 7))));
    useRegistryOf(Environment(registry.root() / "elsewhere"));  // closes the store, folding in its log

    {
        // Keep page 1 (the header and schema), overwrite every later page.
        std::fstream file(registry.file(), std::ios::in | std::ios::out | std::ios::binary);
        // The first 4,096 bytes are left as they are, so the file still opens, and only the pages
        // after them are filled with the byte A5.
        file.seekp(4096);
        const std::string noise(std::filesystem::file_size(registry.file()) - 4096, '\xA5');
        file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    }
    // Selects this environment again, so that the store is opened from the damaged file.
    registry.use();

    RegistryError error = RegistryError::None;
    auto opened = RegistryKey::open(Hive::CurrentUser, "Software\\Lumitra ISDN", &error);
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, RegistryError::Corrupt);
    EXPECT_FALSE(RegistryKey::create(Hive::CurrentUser, "Software\\Other", &error));
    EXPECT_EQ(error, RegistryError::Corrupt);
}

TEST_F(RegistryStore, ThreadsOfOneProcessShareTheStore) {
    constexpr int kThreads = 4;
    constexpr int kValuesEach = 100;
    std::vector<std::thread> threads;
    std::atomic<int> failures = 0;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread writes under its own key, and failures are counted atomically because all
        // threads add to the same counter.
        threads.emplace_back([t, &failures] {
            auto key = RegistryKey::create(Hive::CurrentUser, "Software\\Thread " + std::to_string(t));
            for (int i = 0; key && i < kValuesEach; ++i) {
                // The value t * 1000 + i is unique across threads; for example, thread 2 writes
                // 2037 as v37.
                if (!key->set("v" + std::to_string(i), RegistryValue::number(static_cast<uint32_t>(t * 1000 + i))))
                    ++failures;
                // Reading the value straight back in the same thread checks that the write is seen
                // at once while the other threads are writing.
                if (key->query("v" + std::to_string(i))->asNumber() != static_cast<uint32_t>(t * 1000 + i))
                    ++failures;
            }
            // A failed create counts as one failure, and the loop above then writes nothing.
            if (!key)
                ++failures;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    auto software = RegistryKey::open(Hive::CurrentUser, "Software");
    ASSERT_TRUE(software);
    // The environment is fresh, so Software holds exactly the threads' keys.
    EXPECT_EQ(software->subkeyNames().size(), static_cast<size_t>(kThreads));
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(software->openSubkey("Thread " + std::to_string(t))->values().size(), static_cast<size_t>(kValuesEach));
}

TEST_F(RegistryStore, KeysOpenedInOneEnvironmentAreRefusedInAnother) {
    auto key = RegistryKey::create(Hive::CurrentUser, "Software\\First");
    ASSERT_TRUE(key);
    // Constructing a second TemporaryRegistry switches this process to its new environment until
    // the end of the test.
    TemporaryRegistry other;  // now in use
    ASSERT_TRUE(RegistryKey::create(Hive::CurrentUser, "Software\\Second"));

    RegistryError error = RegistryError::None;
    EXPECT_FALSE(key->set("x", RegistryValue::number(1), &error));
    EXPECT_EQ(error, RegistryError::NotFound);
    // The old handle refuses even an empty subkey path, which would otherwise open the key itself.
    EXPECT_FALSE(key->openSubkey("", &error));
    EXPECT_EQ(error, RegistryError::NotFound);
    // The key created in the first environment does not exist in the new one.
    EXPECT_FALSE(RegistryKey::open(Hive::CurrentUser, "Software\\First"));
}

} // namespace
} // namespace lumitra::platform
