/*
 * Checks parseCommandLine, which turns the words after the program name into either a Command,
 * holding a ConnectCommand or a FailCommand, or a UsageError. The cases fix the connect layout of
 * entry, device and channel count followed by options. They also cover its defaults, the --never
 * option that leaves no delay, a fail code or none, and a table of rejected lines.
 */
#include "command_line.h"

#include <gtest/gtest.h>

namespace dialup {
namespace {

using namespace std::chrono_literals;

// Takes the words by value so each test can pass a braced list of literals.
std::variant<Command, UsageError> parse(std::vector<std::string_view> words) {
    return parseCommandLine(words);
}

TEST(DialupCommandLineTest, ConnectTakesEntryDeviceChannelsAndOptions) {
    // The device name is passed as one word even though it holds spaces; the options come after
    // the channel count.
    auto parsed = parse({"connect", "회사", "Lumitra QBX330DX ISDN Modem", "2", "--delay", "1500", "--english",
                         "--type", "modem"});
    ASSERT_TRUE(std::holds_alternative<Command>(parsed));
    const auto& connect = std::get<ConnectCommand>(std::get<Command>(parsed));
    EXPECT_EQ(connect.entryName, "회사");
    EXPECT_EQ(connect.deviceName, "Lumitra QBX330DX ISDN Modem");
    EXPECT_EQ(connect.deviceType, "modem");
    EXPECT_EQ(connect.channels, 2);
    // The delay is read as milliseconds, so 1500 becomes 1500ms.
    EXPECT_EQ(connect.changeDelay, 1500ms);
    EXPECT_TRUE(connect.english);
}

TEST(DialupCommandLineTest, ConnectDefaultsToAnIsdnDeviceAndTheDefaultDelay) {
    // Without --type the device type is ISDN, without --delay the delay is kDefaultChangeDelay,
    // and without --english the texts stay Korean.
    auto parsed = parse({"connect", "A", "B", "1"});
    const auto& connect = std::get<ConnectCommand>(std::get<Command>(parsed));
    EXPECT_EQ(connect.deviceType, "ISDN");
    EXPECT_EQ(connect.changeDelay, kDefaultChangeDelay);
    EXPECT_FALSE(connect.english);
}

TEST(DialupCommandLineTest, NeverMeansNoDelayAtAll) {
    auto parsed = parse({"connect", "A", "B", "2", "--never"});
    EXPECT_FALSE(std::get<ConnectCommand>(std::get<Command>(parsed)).changeDelay.has_value());
}

TEST(DialupCommandLineTest, FailTakesACodeOrNone) {
    auto code = parse({"fail", "611"});
    EXPECT_EQ(std::get<FailCommand>(std::get<Command>(code)).error, 611u);
    // The word none gives a FailCommand with no code, while a code of 0 is rejected, as the table
    // below shows.
    auto none = parse({"fail", "none"});
    EXPECT_FALSE(std::get<FailCommand>(std::get<Command>(none)).error.has_value());
}

class DialupBadCommandLineTest : public ::testing::TestWithParam<std::vector<std::string_view>> {};

TEST_P(DialupBadCommandLineTest, IsAUsageError) {
    EXPECT_TRUE(std::holds_alternative<UsageError>(parse(GetParam())));
}

// Rejected lines are these: no command; an unknown command; too few words; a channel count of 0 or
// 3; an extra word; --delay with no value or with a negative, suffixed or over-600000 value;
// --delay together with --never; an unknown type or option; fail with no code, with 0, with a
// non-number or with two codes; and list with an argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialupBadCommandLineTest,
    ::testing::Values(std::vector<std::string_view>{}, std::vector<std::string_view>{"dial"},
                      std::vector<std::string_view>{"connect", "A", "B"},
                      std::vector<std::string_view>{"connect", "A", "B", "3"},
                      std::vector<std::string_view>{"connect", "A", "B", "0"},
                      std::vector<std::string_view>{"connect", "A", "B", "1", "extra"},
                      std::vector<std::string_view>{"connect", "A", "B", "1", "--delay"},
                      std::vector<std::string_view>{"connect", "A", "B", "1", "--delay", "-1"},
                      std::vector<std::string_view>{"connect", "A", "B", "1", "--delay", "5s"},
                      std::vector<std::string_view>{"connect", "A", "B", "1", "--delay", "600001"},
                      std::vector<std::string_view>{"connect", "A", "B", "1", "--delay", "10", "--never"},
                      std::vector<std::string_view>{"connect", "A", "B", "1", "--type", "x25"},
                      std::vector<std::string_view>{"connect", "A", "B", "1", "--fast"},
                      std::vector<std::string_view>{"fail"}, std::vector<std::string_view>{"fail", "0"},
                      std::vector<std::string_view>{"fail", "abc"},
                      std::vector<std::string_view>{"fail", "611", "612"},
                      std::vector<std::string_view>{"list", "all"}));

} // namespace
} // namespace dialup
