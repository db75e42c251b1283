/*
 * Checks ChannelState's rules. A request begins only within one to two channels and only when no
 * change is pending. The shown count moves only on complete(), and nothing is pending once it has
 * completed.
 */
#include "channel_state.h"

#include <gtest/gtest.h>

namespace dialup {
namespace {

struct RequestCase {
    const char* name;
    int channels;
    ChannelRequest request;
    std::optional<int> reaches;
};

void PrintTo(const RequestCase& c, std::ostream* os) {
    *os << c.name;
}

class DialupChannelRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(DialupChannelRequestTest, ChangesOnlyWithinOneToTwoChannelsAndOnlyWhenLanded) {
    const RequestCase& c = GetParam();
    ChannelState state(c.channels);
    // begin returns the count the change will reach, or nothing when the request does not apply.
    EXPECT_EQ(state.begin(c.request), c.reaches);
    EXPECT_EQ(state.channels(), c.channels) << "a change shows only once it has landed";
    state.complete();
    // A refused request, such as DropLast from 1 channel, leaves the count at 1 even after
    // complete().
    EXPECT_EQ(state.channels(), c.reaches.value_or(c.channels));
    EXPECT_FALSE(state.changePending());
}

INSTANTIATE_TEST_SUITE_P(Requests, DialupChannelRequestTest,
                         ::testing::Values(RequestCase{"DropSecond", 2, ChannelRequest::Drop, 1},
                                           RequestCase{"AddSecond", 1, ChannelRequest::Add, 2},
                                           RequestCase{"DropLast", 1, ChannelRequest::Drop, std::nullopt},
                                           RequestCase{"AddThird", 2, ChannelRequest::Add, std::nullopt}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(DialupChannelStateTest, RequestDuringAChangeIsIgnored) {
    ChannelState state(2);
    // While the drop is pending, a second request is refused in either direction; after complete()
    // an add begins again, from 1 to 2.
    ASSERT_EQ(state.begin(ChannelRequest::Drop), 1);
    EXPECT_FALSE(state.begin(ChannelRequest::Drop));
    EXPECT_FALSE(state.begin(ChannelRequest::Add));
    state.complete();
    EXPECT_EQ(state.channels(), 1);
    EXPECT_EQ(state.begin(ChannelRequest::Add), 2);
}

} // namespace
} // namespace dialup
