// The start-up settings in the registry, the section geometry they lead
// to, the balloon's outline and text rectangle, and the tray animation.

#include "lumitra/facts/registry.h"
#include "lumitra/fpanel/balloon_shape.h"
#include "lumitra/fpanel/panel_ids.h"
#include "lumitra/fpanel/panel_settings.h"
#include "lumitra/fpanel/section_layout.h"
#include "lumitra/fpanel/tray_animation.h"
#include "lumitra/platform/registry.h"
#include "process_root.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace lumitra::fpanel {
namespace {

using testing::CleanRegistryTest;
using testing::setPanelValue;

// ---- "FPANELPANEL Show" and "PROTOCOL" -----------------------------------------

struct ShowCase {
    // An empty optional stands for a value that does not exist. lcd and tools are the flags
    // expected from that text.
    std::optional<std::string> text;
    bool lcd;
    bool tools;
};

TEST(FpanelStartupSettings, TheShowTextChoosesTheLcdAndToolsSections) {
    // An absent value keeps the previous flags (all on here). A present value sets lcd from E and
    // tools from M in either order, while texts such as "xyz", "e m" or an empty one turn both
    // off.
    const ShowCase cases[] = {
        {std::nullopt, true, true}, {"EM", true, true}, {"ME", true, true}, {"E", true, false},
        {"M", false, true},         {"", false, false}, {"xyz", false, false}, {"e m", false, false},
    };
    // Sections turned on before stay on only without a value.
    SectionFlags allOn{.lcd = true, .protocol = true, .text1 = true, .text2 = true, .tools = true};
    for (const ShowCase& c : cases) {
        SectionFlags flags = sectionsFromShowText(c.text, allOn);
        const std::string label = c.text.value_or("(absent)");
        EXPECT_EQ(flags.lcd, c.lcd) << label;
        EXPECT_EQ(flags.tools, c.tools) << label;
        // protocol, text1 and text2 keep their previous value only when the text is absent. Any
        // present text, even "EM", turns them off.
        const bool others = !c.text.has_value();
        EXPECT_EQ(flags.protocol, others) << label;
        EXPECT_EQ(flags.text1, others) << label;
        EXPECT_EQ(flags.text2, others) << label;
    }
}

TEST(FpanelStartupSettings, TheProtocolTextSelectsZeroOrFiveOrLeavesTheSelection) {
    const std::pair<std::optional<std::string>, int> fromZero[] = {
        {"0", 0}, {"1", 0}, {"2", 0}, {"3", 0}, {"5", 5}, {"4", 0}, {"", 0}, {"05", 0}, {std::nullopt, 0}};
    for (const auto& [text, expected] : fromZero)
        EXPECT_EQ(protocolFromText(text, 0), expected) << text.value_or("(absent)");
    // Starting from 5 tells selecting apart from leaving: "0" and "3" select 0, while "4", "6", "
    // 5" and an absent value all leave 5 in place.
    const std::pair<std::optional<std::string>, int> fromFive[] = {
        {"0", 0}, {"3", 0}, {"5", 5}, {"4", 5}, {"6", 5}, {" 5", 5}, {std::nullopt, 5}};
    for (const auto& [text, expected] : fromFive)
        EXPECT_EQ(protocolFromText(text, 5), expected) << text.value_or("(absent)");
}

class FpanelRegistrySettings : public CleanRegistryTest {};

TEST_F(FpanelRegistrySettings, WithoutValuesTheDefaultsStand) {
    // With no values, the settings read equal a default StartupSettings.
    EXPECT_EQ(readStartupSettings(), StartupSettings{});
    // Reading created the key.
    EXPECT_TRUE(platform::RegistryKey::open(platform::Hive::CurrentUser, facts::kSettingsKey));
}

TEST_F(FpanelRegistrySettings, OnlyToolsWithM) {
    // With only M, lcd turns off and tools stay on, while the unset PROTOCOL leaves the default 0.
    setPanelValue("FPANELPANEL Show", "M");
    const StartupSettings settings = readStartupSettings();
    EXPECT_EQ(settings.sections, (SectionFlags{.lcd = false, .tools = true}));
    EXPECT_EQ(settings.protocol, 0);
}

TEST_F(FpanelRegistrySettings, AProtocolOfFourLeavesThePreviousSelection) {
    setPanelValue("PROTOCOL", "4");
    StartupSettings previous;
    previous.protocol = 5;
    // A text of 4 keeps whatever the previous settings hold, first 5 and then 0. "5" replaces even
    // the default 0.
    EXPECT_EQ(readStartupSettings(previous).protocol, 5);
    previous.protocol = 0;
    EXPECT_EQ(readStartupSettings(previous).protocol, 0);
    setPanelValue("PROTOCOL", "5");
    EXPECT_EQ(readStartupSettings().protocol, 5);
}

TEST_F(FpanelRegistrySettings, AValueLongerThanTheBufferCountsAsAbsent) {
    // Six characters and the terminating zero fill the 7-byte buffer.
    setPanelValue("FPANELPANEL Show", "xxxxxM");
    // Six characters still fit, so the text is read, and since it has no E, lcd goes off.
    EXPECT_FALSE(readStartupSettings().sections.lcd);
    // With seven characters the value no longer fits, so it is treated as absent and the default
    // flags of StartupSettings come back unchanged.
    setPanelValue("FPANELPANEL Show", "xxxxxxM");
    EXPECT_EQ(readStartupSettings().sections, SectionFlags{});
}

TEST_F(FpanelRegistrySettings, AMissingProtocolDoesNotReadTheShowValue) {
    // A Show value of "5" does not reach protocol while PROTOCOL is unset, so protocol stays 0.
    setPanelValue("FPANELPANEL Show", "5");
    EXPECT_EQ(readStartupSettings().protocol, 0);
}

TEST_F(FpanelRegistrySettings, PanelViewIsWrittenAsOneOrZero) {
    // Reads FPANEL View back as text, or nothing if either the key or the value is missing.
    auto view = [] {
        auto key = platform::RegistryKey::open(platform::Hive::CurrentUser, facts::kSettingsKey);
        auto value = key ? key->query("FPANEL View") : std::nullopt;
        return value ? std::optional<std::string>(value->text()) : std::nullopt;
    };
    ASSERT_TRUE(writePanelView(true));
    EXPECT_EQ(view(), "1");
    ASSERT_TRUE(writePanelView(false));
    EXPECT_EQ(view(), "0");
}

// ---- Section geometry ----------------------------------------------------------

TEST(FpanelSectionLayout, WindowSizeFollowsTheSectionsOn) {
    // Width is always 255. Height is 23 for no sections plus 49 per shown section: one of E or M
    // gives 72, both give 121, and all five give 23 + 5 × 49 = 268.
    const std::pair<std::string, Size> cases[] = {
        {"EM", {255, 121}}, {"M", {255, 72}}, {"E", {255, 72}}, {"", {255, 23}}};
    for (const auto& [show, size] : cases)
        EXPECT_EQ(shownWindowSize(sectionsFromShowText(show, {})), size) << show;
    SectionFlags all{.lcd = true, .protocol = true, .text1 = true, .text2 = true, .tools = true};
    EXPECT_EQ(shownWindowSize(all), (Size{255, 268}));
}

TEST(FpanelSectionLayout, SectionsThatAreOffTakeNoRoom) {
    const SectionFlags lcdAndTools{};
    // Rows start at y 19, and each shown section pushes the next one down by 49, so tools follow
    // lcd at 19 + 49 = 68.
    EXPECT_EQ(sectionPosition(Section::Lcd, lcdAndTools), (Point{0, 19}));
    EXPECT_EQ(sectionPosition(Section::Tools, lcdAndTools), (Point{0, 68}));
    // The sections that are off sit where they would start, taking no room.
    EXPECT_EQ(sectionPosition(Section::Protocol, lcdAndTools), (Point{0, 68}));

    const SectionFlags withText2{.lcd = true, .text2 = true, .tools = true};
    // With text2 also on, text2 takes the row after lcd at 68, and tools move down to 68 + 49 =
    // 117.
    EXPECT_EQ(sectionPosition(Section::Text2, withText2), (Point{0, 68}));
    EXPECT_EQ(sectionPosition(Section::Tools, withText2), (Point{0, 117}));

    const SectionFlags toolsOnly{.lcd = false, .tools = true};
    // With lcd off, tools take the first row at 19.
    EXPECT_EQ(sectionPosition(Section::Tools, toolsOnly), (Point{0, 19}));
}

TEST(FpanelSectionLayout, ToolsArePlacedAfterTheSectionsOnWhateverTheirFlag) {
    const SectionFlags lcdOnly{.lcd = true, .tools = false};
    // Placement ignores the tools flag, so tools still go to 19 + 49 = 68 after lcd.
    EXPECT_EQ(sectionPosition(Section::Tools, lcdOnly), (Point{0, 68}));
    // Its row starts inside the window and runs past the bottom edge.
    EXPECT_EQ(shownWindowSize(lcdOnly).height, 72);
}

TEST(FpanelSectionLayout, ControlsSitRelativeToTheirRow) {
    const SectionFlags lcdAndTools{};
    // Finds the control by id in its section's list and returns its window position under
    // lcdAndTools. A missing id records a failure and returns (0, 0) so the remaining checks still
    // run.
    auto position = [&](Section section, int id) {
        for (const SectionControl& control : sectionControls(section))
            if (control.id == id)
                return controlPosition(section, control, lcdAndTools);
        ADD_FAILURE() << "no control " << id;
        return Point{};
    };
    // Positions are the row's y plus an offset inside the row. Lcd starts at 19, so its close
    // control at 27 sits 8 lower. Tools start at 68, so their buttons sit at 69 and the text2
    // toggle at 102.
    EXPECT_EQ(position(Section::Lcd, command::kLcdClose), (Point{235, 27}));
    EXPECT_EQ(position(Section::Tools, command::kToolConfiguration), (Point{7, 69}));
    EXPECT_EQ(position(Section::Tools, command::kToolInstallationCheck), (Point{112, 69}));
    EXPECT_EQ(position(Section::Tools, command::kText2Toggle), (Point{230, 102}));
    // Protocol and text1 are off here, so they sit at the tools row's y of 68, and their controls
    // keep their offsets from that row (80 and 72).
    EXPECT_EQ(position(Section::Protocol, command::kProtocol5), (Point{151, 80}));
    EXPECT_EQ(position(Section::Text1, control::kText1List), (Point{10, 72}));
}

// ---- The balloon ---------------------------------------------------------------

TEST(FpanelBalloonShape, TheTipsBodyPointerAndTextRectangle) {
    // For a 150 × 20 balloon, the body is shifted by 10 on x to leave room for the pointer. The
    // pointer's tip is at the origin, and its other two points lie at x 15, y 5 and y 15.
    const BalloonShape shape = balloonShape(150, 20);
    EXPECT_EQ(shape.body, (BalloonRect{10, 0, 150, 20}));
    EXPECT_EQ(shape.pointer[0], (BalloonPoint{0, 0}));
    EXPECT_EQ(shape.pointer[1], (BalloonPoint{15, 5}));
    EXPECT_EQ(shape.pointer[2], (BalloonPoint{15, 15}));
    // a = 140, e = 49, d = 7.
    EXPECT_EQ(shape.text, (BalloonRect{22, 3, 139, 17}));
}

TEST(FpanelBalloonShape, TextRectanglesOfOtherSizes) {
    struct Case {
        int width, height;
        BalloonRect text;
    };
    const Case cases[] = {
        {150, 21, {22, 3, 139, 17}},  // odd height: H/2 = 10, d = 7
        {60, 40, {9, 6, 62, 34}},     // a = 50, e = 17, d = 14
        {11, 2, {1, 1, 20, 1}},       // a = 1: a/2 = 0, e = 0, d = 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(balloonTextRect(c.width, c.height), c.text) << c.width << "x" << c.height;
}

TEST(FpanelBalloonShape, TheRectangleUsesThePanelsFactorNotOneOverRootTwo) {
    // a = 1632: 816 x 0.7071085623775818 = 577.0006, but 816 / sqrt(2) = 576.9991.
    const BalloonRect ours = balloonTextRect(1642, 1632);
    // The third argument overrides the factor. Passing exactly 1/sqrt(2) shows that the default
    // factor is just large enough to round 816 × factor to 577 instead of 576.
    const BalloonRect withRootTwo = balloonTextRect(1642, 1632, 1 / std::sqrt(2.0));
    // With both halves at 816, the rectangle is centred there: left 816 − e + 1, top 816 − e,
    // right 816 + e + 20 and bottom 816 + e. The larger factor therefore widens it by one on every
    // side.
    EXPECT_EQ(ours, (BalloonRect{816 - 577 + 1, 816 - 577, 816 + 577 + 20, 816 + 577}));
    EXPECT_EQ(withRootTwo, (BalloonRect{816 - 576 + 1, 816 - 576, 816 + 576 + 20, 816 + 576}));
}

// ---- The tray animation --------------------------------------------------------

using Clock = TrayAnimation::Clock;
using std::chrono::seconds;

TEST(FpanelTrayAnimation, IconsInTurnUntilStoppedThenTheIconBefore) {
    TrayAnimation animation;
    animation.loadIcons(2);
    const Clock::time_point start{};
    // Starting remembers 128 as the icon shown before, and stop hands that icon back.
    ASSERT_TRUE(animation.start(128, seconds(1000), start));
    std::vector<int> shown;
    for (int step = 1; step <= 4; ++step)
        shown.push_back(animation.tick(start + seconds(step))->iconIndex);
    EXPECT_EQ(shown, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(animation.stop(), 128);
    EXPECT_FALSE(animation.running());
    EXPECT_FALSE(animation.tick(start + seconds(5)));
    EXPECT_FALSE(animation.stop());
}

TEST(FpanelTrayAnimation, EndsWhenTheDurationHasPassed) {
    TrayAnimation animation;
    animation.loadIcons(2);
    const Clock::time_point start{};
    animation.start(128, seconds(1000), start);
    // The duration is inclusive: a tick exactly 1000 s after start does not stop the animation,
    // but one a second later does.
    EXPECT_FALSE(animation.tick(start + seconds(1000))->stop);
    EXPECT_TRUE(animation.tick(start + seconds(1001))->stop);
    // A duration of 0 never ends by itself.
    animation.start(128, seconds(0), start);
    EXPECT_FALSE(animation.tick(start + seconds(100000))->stop);
}

TEST(FpanelTrayAnimation, StartingAgainRemembersTheIconShownThen) {
    TrayAnimation animation;
    animation.loadIcons(2);
    animation.start(128, seconds(10), Clock::time_point{});
    // A second start while running succeeds and replaces the remembered icon, so stop returns 137
    // instead of 128.
    EXPECT_TRUE(animation.start(137, seconds(10), Clock::time_point{}));
    EXPECT_EQ(animation.stop(), 137);
}

TEST(FpanelTrayAnimation, WithoutIconsNothingAnimates) {
    TrayAnimation animation;
    // start fails before any icons are loaded. Loading 0 icons after 2 leaves none again, so it
    // fails once more.
    EXPECT_FALSE(animation.start(128, seconds(10), Clock::time_point{}));
    animation.loadIcons(2);
    animation.loadIcons(0);
    EXPECT_FALSE(animation.start(128, seconds(10), Clock::time_point{}));
}

} // namespace
} // namespace lumitra::fpanel
