// The list of active dial-up connections as the link agent reads it:
// registrations, the buffer-too-small protocol, stale entries and the
// failure marker.

#include "connection_list.h"

#include "lumitra/platform/dialup.h"
#include "lumitra/platform/environment.h"
#include "lumitra/testsupport/child_process.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace lumitra::platform;
using namespace lumitra::testsupport;

// The device every connection here uses unless a test names another.
constexpr const char* kTerminalDevice = "Lumitra QBX330DX ISDN Modem";

const Environment& environment() {
    return Environment::current();
}

// The registration lasts as long as the returned pointer, so tests keep it in a local; a failure
// is reported with its error text and gives an empty pointer.
std::unique_ptr<DialupRegistration> registerConnection(const std::string& entry, const std::string& type,
                                                       const std::string& device) {
    DialupRegistrationError error{};
    auto registration = DialupRegistration::create(environment(), {entry, type, device}, &error);
    EXPECT_TRUE(registration) << toString(error);
    return registration;
}

std::vector<DialupConnection> listedConnections() {
    auto listing = dialup::listConnections(environment());
    EXPECT_TRUE(listing.connections) << "error " << listing.error;
    return listing.connections.value_or(std::vector<DialupConnection>{});
}

std::vector<std::string> listedEntries() {
    std::vector<std::string> entries;
    for (const auto& connection : listedConnections())
        entries.emplace_back(connection.entryName);
    return entries;
}

// Counts the .conn files in the run directory's ras folder; a missing folder counts as zero
// because the error code ends the loop.
int connectionFiles() {
    int files = 0;
    std::error_code ec;
    for (fs::directory_iterator it(environment().runDirectory() / "ras", ec), end; !ec && it != end;
         it.increment(ec))
        files += it->path().extension() == ".conn";
    return files;
}

TEST(DialupEnumerationTest, NoConnectionsFitsAnyBuffer) {
    DialupConnection record;
    // With nothing registered, both a one-record buffer and a zero-byte buffer succeed, and count
    // is overwritten from 7 to 0.
    for (std::uint32_t bytes : {std::uint32_t{sizeof record}, std::uint32_t{0}}) {
        std::uint32_t count = 7;
        EXPECT_EQ(enumerateDialupConnections(environment(), &record, &bytes, &count), kDialupSuccess);
        EXPECT_EQ(count, 0u);
    }
}

TEST(DialupEnumerationTest, OneRecordBufferAsksForTheSizeOfAllConnections) {
    auto first = registerConnection("집", "ISDN", kTerminalDevice);
    auto second = registerConnection("Office", "modem", "Standard 28800 bps Modem");

    DialupConnection record;
    // Two connections but room for one: the call answers buffer-too-small, sets bytes to two
    // records' size and count to 2.
    std::uint32_t bytes = sizeof record, count = 0;
    EXPECT_EQ(enumerateDialupConnections(environment(), &record, &bytes, &count), kDialupBufferTooSmall);
    EXPECT_EQ(bytes, 2 * sizeof(DialupConnection));
    EXPECT_EQ(count, 2u);
    // An empty entry name here shows the call wrote nothing into the buffer.
    EXPECT_STREQ(record.entryName, "") << "a too small buffer is left untouched";

    // Sizing from the returned byte count: two records' worth of bytes divided by one record gives
    // 2.
    std::vector<DialupConnection> records(bytes / sizeof(DialupConnection));
    EXPECT_EQ(enumerateDialupConnections(environment(), records.data(), &bytes, &count), kDialupSuccess);
    ASSERT_EQ(count, 2u);
    // Records come back in registration order, each with its registration's handle, and the two
    // handles differ.
    EXPECT_STREQ(records[0].entryName, "집");
    EXPECT_STREQ(records[0].deviceType, "ISDN");
    EXPECT_STREQ(records[0].deviceName, kTerminalDevice);
    EXPECT_EQ(records[0].handle, first->handle());
    EXPECT_STREQ(records[1].entryName, "Office");
    EXPECT_STREQ(records[1].deviceType, "modem");
    EXPECT_STREQ(records[1].deviceName, "Standard 28800 bps Modem");
    EXPECT_NE(records[0].handle, records[1].handle);
}

TEST(DialupEnumerationTest, BadArgumentsAreRefused) {
    DialupConnection record;
    // The record's size field must equal the record's size, so 400 gives invalid size; then any
    // null pointer among buffer, byte count and count gives invalid buffer.
    record.size = 400;
    std::uint32_t bytes = sizeof record, count = 0;
    EXPECT_EQ(enumerateDialupConnections(environment(), &record, &bytes, &count), kDialupInvalidSize);
    record.size = sizeof record;
    EXPECT_EQ(enumerateDialupConnections(environment(), nullptr, &bytes, &count), kDialupInvalidBuffer);
    EXPECT_EQ(enumerateDialupConnections(environment(), &record, nullptr, &count), kDialupInvalidBuffer);
    EXPECT_EQ(enumerateDialupConnections(environment(), &record, &bytes, nullptr), kDialupInvalidBuffer);
}

TEST(DialupEnumerationTest, AnEndedRegistrationIsNoLongerListed) {
    auto kept = registerConnection("kept", "ISDN", kTerminalDevice);
    auto ended = registerConnection("ended", "ISDN", kTerminalDevice);
    EXPECT_EQ(listedEntries(), (std::vector<std::string>{"kept", "ended"}));
    // Releasing the registration removes its listing and its file.
    ended.reset();
    EXPECT_EQ(listedEntries(), (std::vector<std::string>{"kept"}));
    EXPECT_EQ(connectionFiles(), 1);
}

TEST(DialupEnumerationTest, AFileNobodyHoldsIsNotAConnectionAndIsRemoved) {
    fs::create_directories(environment().runDirectory() / "ras");
    // A connection file written by hand, held by no running process, is skipped by the listing and
    // deleted, leaving only the live registration's file.
    std::ofstream(environment().runDirectory() / "ras" / "00000000000000000001-99999-0.conn")
        << "handle=1\nentry=ghost\ntype=ISDN\ndevice=" << kTerminalDevice << "\n";
    auto live = registerConnection("live", "ISDN", kTerminalDevice);
    EXPECT_EQ(listedEntries(), (std::vector<std::string>{"live"}));
    EXPECT_EQ(connectionFiles(), 1);
}

struct FieldCase {
    std::string name;
    std::string entry, type, device;
    DialupRegistrationError expected;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

class DialupRegistrationFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(DialupRegistrationFieldTest, TextsMustFitTheRecord) {
    const FieldCase& c = GetParam();
    DialupRegistrationError error{};
    auto registration = DialupRegistration::create(environment(), {c.entry, c.type, c.device}, &error);
    EXPECT_EQ(error, c.expected);
    // A registration exists exactly when no error is expected.
    EXPECT_EQ(registration != nullptr, c.expected == DialupRegistrationError::None);
    if (!registration)
        return;
    auto listed = listedConnections();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].entryName, c.entry);
    EXPECT_EQ(listed[0].deviceType, c.type);
    EXPECT_EQ(listed[0].deviceName, c.device);
}

// Each text may reach its limit. One character more fails with that field's error. An empty entry
// or device, or an entry with a line break, is refused, and Korean text passes.
INSTANTIATE_TEST_SUITE_P(
    Fields, DialupRegistrationFieldTest,
    ::testing::Values(
        FieldCase{"LongestTexts", std::string(kMaxEntryName, 'e'), std::string(kMaxDeviceType, 't'), std::string(kMaxDeviceName, 'd'),
                  DialupRegistrationError::None},
        FieldCase{"EntryTooLong", std::string(kMaxEntryName + 1, 'e'), "ISDN", kTerminalDevice, DialupRegistrationError::BadEntryName},
        FieldCase{"TypeTooLong", "x", std::string(kMaxDeviceType + 1, 't'), kTerminalDevice, DialupRegistrationError::BadDeviceType},
        FieldCase{"DeviceTooLong", "x", "ISDN", std::string(kMaxDeviceName + 1, 'd'), DialupRegistrationError::BadDeviceName},
        FieldCase{"EntryEmpty", "", "ISDN", kTerminalDevice, DialupRegistrationError::BadEntryName},
        FieldCase{"EntryWithLineBreak", "two\nlines", "ISDN", kTerminalDevice, DialupRegistrationError::BadEntryName},
        FieldCase{"DeviceEmpty", "x", "ISDN", "", DialupRegistrationError::BadDeviceName},
        FieldCase{"KoreanEntry", "우리집 인터넷", "ISDN", kTerminalDevice, DialupRegistrationError::None}),
    [](const auto& testCase) { return testCase.param.name; });

struct MarkerCase {
    unsigned code;
    bool known;
};

void PrintTo(const MarkerCase& c, std::ostream* os) {
    *os << c.code;
}

class DialupFailureMarkerTest : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(DialupFailureMarkerTest, EveryEnumerationAnswersTheMarkedErrorUntilCleared) {
    auto connection = registerConnection("any", "ISDN", kTerminalDevice);
    RunResult fail = runToEnd("dialup", {"fail", std::to_string(GetParam().code)});
    ASSERT_EQ(fail.status, 0) << fail.err;

    DialupConnection record;
    std::uint32_t bytes = sizeof record, count = 0;
    EXPECT_EQ(enumerateDialupConnections(environment(), &record, &bytes, &count), GetParam().code);
    // kDialupCannotReadList and 610 have a text; 999 and 8 do not, yet are still returned as
    // marked.
    EXPECT_EQ(dialupErrorText(GetParam().code).has_value(), GetParam().known);

    // fail none clears the marker, and the registered connection is listed again.
    RunResult clear = runToEnd("dialup", {"fail", "none"});
    ASSERT_EQ(clear.status, 0) << clear.err;
    EXPECT_EQ(enumerateDialupConnections(environment(), &record, &bytes, &count), kDialupSuccess);
    EXPECT_EQ(count, 1u);
}

INSTANTIATE_TEST_SUITE_P(Codes, DialupFailureMarkerTest,
                         ::testing::Values(MarkerCase{kDialupCannotReadList, true}, MarkerCase{610, true},
                                           MarkerCase{999, false}, MarkerCase{8, false}),
                         [](const auto& testCase) { return "Error" + std::to_string(testCase.param.code); });

TEST(DialupFailureMarkerFileTest, AGarbledMarkerIsAnUnreadableList) {
    // The marker is set, and then its file is overwritten with text that is no code; enumeration
    // then reports kDialupCannotReadList, not the marked 611.
    ASSERT_TRUE(setDialupFailure(environment(), 611));
    std::ofstream(environment().runDirectory() / "ras" / "failure") << "soon";
    DialupConnection record;
    std::uint32_t bytes = sizeof record, count = 0;
    EXPECT_EQ(enumerateDialupConnections(environment(), &record, &bytes, &count), kDialupCannotReadList);
}

TEST(DialupErrorTextTest, EveryErrorOfTheEnumerationHasAText) {
    for (unsigned code : {kDialupBufferTooSmall, kDialupInvalidBuffer, kDialupCannotReadList, kDialupInvalidSize}) {
        auto text = dialupErrorText(code);
        ASSERT_TRUE(text) << code;
        EXPECT_FALSE(text->empty());
    }
    // Success and an unlisted code such as 600 have no text.
    EXPECT_FALSE(dialupErrorText(kDialupSuccess));
    EXPECT_FALSE(dialupErrorText(600));
}

// ---- The stand-in holding connections ----------------------------------------

bool listedAs(const std::vector<std::string>& entries) {
    // Unlike listedConnections, a failed listing just returns false without failing the test, so
    // this can be polled inside waitUntil.
    auto listing = dialup::listConnections(environment());
    if (!listing.connections)
        return false;
    std::vector<std::string> names;
    for (const auto& connection : *listing.connections)
        names.emplace_back(connection.entryName);
    return names == entries;
}

TEST(DialupStandInTest, AConnectionIsListedWhileItsProgramRunsAndGoneOnTerminate) {
    ChildProcess connection("dialup", {"connect", "회사", kTerminalDevice, "2"});
    ASSERT_TRUE(connection.started());
    ASSERT_TRUE(waitUntil([] { return listedAs({"회사"}); })) << connection.standardError();

    RunResult list = runToEnd("dialup", {"list"});
    EXPECT_EQ(list.status, 0);
    // list prints entry, type and device separated by tabs, one line per connection; the type here
    // is the default ISDN.
    EXPECT_EQ(list.out, std::string("회사\tISDN\t") + kTerminalDevice + "\n");

    // SIGTERM quits the event loop, so the process exits 0 and its registration's destructor
    // removes the file.
    connection.sendSignal(SIGTERM);
    EXPECT_EQ(connection.waitForExit(), 0);
    EXPECT_EQ(connectionFiles(), 0) << "an ended connection takes its entry with it";
    EXPECT_TRUE(listedAs({}));
}

TEST(DialupStandInTest, AKilledConnectionIsNoLongerListed) {
    ChildProcess killed("dialup", {"connect", "killed", kTerminalDevice, "1"});
    ChildProcess kept("dialup", {"connect", "kept", "Standard Modem", "1", "--type", "modem"});
    ASSERT_TRUE(waitUntil([] { return connectionFiles() == 2; }));
    // SIGKILL runs no handler, so the file outlives the process until the listing finds nobody
    // holding it and removes it.
    killed.sendSignal(SIGKILL);
    ASSERT_EQ(killed.waitForExit(), 128 + SIGKILL);
    EXPECT_TRUE(listedAs({"kept"}));
    EXPECT_EQ(connectionFiles(), 1);
}

TEST(DialupStandInTest, ListReportsTheFailureAndItsText) {
    ASSERT_EQ(runToEnd("dialup", {"fail", "611"}).status, 0);
    RunResult list = runToEnd("dialup", {"list"});
    // With a marker set, list exits 1 and writes both the code and its text to standard error.
    EXPECT_EQ(list.status, 1);
    EXPECT_NE(list.err.find("611"), std::string::npos) << list.err;
    EXPECT_NE(list.err.find(*dialupErrorText(611)), std::string::npos) << list.err;
}

struct UsageCase {
    std::string name;
    std::vector<std::string> arguments;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class DialupUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(DialupUsageTest, BadCommandLinesEndWithUsageAndRegisterNothing) {
    RunResult result = runToEnd("dialup", GetParam().arguments);
    // A usage error exits 2, prints a text containing Usage:, and leaves no connection file.
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("Usage:"), std::string::npos) << result.err;
    EXPECT_EQ(connectionFiles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DialupUsageTest,
                         ::testing::Values(UsageCase{"NoCommand", {}},
                                           UsageCase{"ThreeChannels", {"connect", "A", "B", "3"}},
                                           UsageCase{"DelayNotANumber", {"connect", "A", "B", "1", "--delay", "x"}}),
                         [](const auto& testCase) { return testCase.param.name; });

TEST(DialupCommandTest, OverLongEntryIsRefusedBeforeAnyWindow) {
    // An entry one character over kMaxEntryName also exits 2, with an error that names the entry
    // name.
    RunResult result = runToEnd("dialup", {"connect", std::string(kMaxEntryName + 1, 'e'), kTerminalDevice, "1"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("entry name"), std::string::npos) << result.err;
}

TEST(DialupCommandTest, HelpDescribesEveryCommand) {
    RunResult result = runToEnd("dialup", {"--help"});
    EXPECT_EQ(result.status, 0);
    // Help goes to standard output with status 0 and must name every command, both delay options
    // and the three control numbers.
    for (const char* word : {"connect", "list", "fail", "--never", "--delay", "1019", "1020", "1022"})
        EXPECT_NE(result.out.find(word), std::string::npos) << word;
}

} // namespace
