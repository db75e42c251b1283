// The lamp state: every lamp command from the states that matter, the
// activity timer's tick, and which lamps a refresh repaints.

#include "lumitra/driver/driver_event.h"
#include "lumitra/fpanel/driver_events.h"
#include "lumitra/fpanel/lamps.h"
#include "lumitra/fpanel/panel_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace lumitra::fpanel {
namespace {

using namespace led;

// One row of the lamp command table: the state before, the command, and the lamps, group, idle
// flag and effects expected after it.
struct CommandCase {
    std::string name;
    PanelState before;
    LampCommand command;
    LedState expectedLeds;
    LampGroup expectedGroup;
    bool expectedIdle;
    LampEffects expectedEffects;
};

// Builds a state with the given lamps and idle flag in the hidden-after-first-paint stage, so the
// stage check after each command compares against a known stage.
PanelState withLeds(LedState leds, bool idle = false) {
    PanelState state;
    state.ledState = leds;
    state.idle = idle;
    state.windowStage = WindowStage::HiddenAfterFirstPaint;
    return state;
}

// These are the effect sets the handler can ask for. A connection coming up starts the activity
// timer and the tray animation. The first channel coming up also asks to retry the driver. Going
// down kills the timer and stops the animation.
constexpr LampEffects kNone{};
constexpr LampEffects kConnectionUp{.startActivityTimer = true, .startTrayAnimation = true};
constexpr LampEffects kFirstChannelUp{.startActivityTimer = true, .startTrayAnimation = true, .retryDriver = true};
constexpr LampEffects kConnectionDown{.killActivityTimer = true, .stopTrayAnimation = true};

class LampCommandTable : public ::testing::TestWithParam<CommandCase> {};

TEST_P(LampCommandTable, ChangesLedsGroupIdleAndAsksForEffects) {
    const CommandCase& c = GetParam();
    PanelState state = c.before;
    // The state is changed in place, and the effects are returned for the caller to carry out.
    const LampEffects effects = handleLampCommand(state, c.command);
    EXPECT_EQ(state.ledState, c.expectedLeds) << "lamps: " << lampNames(state.ledState);
    EXPECT_EQ(state.lampGroup, c.expectedGroup);
    EXPECT_EQ(state.idle, c.expectedIdle);
    EXPECT_EQ(effects, c.expectedEffects);
    // No lamp command touches the window stage.
    EXPECT_EQ(state.windowStage, c.before.windowStage);
}

// The lambda at the end turns each case name into a test name, so every name must be distinct and
// made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Fpanel, LampCommandTable,
    ::testing::Values(
        // RX and TX light one activity lamp and put out the other.
        CommandCase{"RxLightsRxAndPutsOutTx", withLeds(kDcd | kB1 | kTx), LampCommand::Rx, kDcd | kB1 | kRx,
                    LampGroup::Rx, false, kNone},
        CommandCase{"TxLightsTxAndPutsOutRx", withLeds(kDcd | kB1 | kRx), LampCommand::Tx, kDcd | kB1 | kTx,
                    LampGroup::Tx, false, kNone},
        // After the last channel went down, activity puts out both lamps.
        CommandCase{"RxWhileIdlePutsOutBoth", withLeds(kRx | kTx | kErr, true), LampCommand::Rx, kErr, LampGroup::Rx,
                    true, kNone},
        CommandCase{"TxWhileIdlePutsOutBoth", withLeds(kTx, true), LampCommand::Tx, 0, LampGroup::Tx, true, kNone},
        // ERR toggles; nothing else changes.
        CommandCase{"ErrLightsErr", withLeds(kDcd | kB1), LampCommand::Err, kDcd | kB1 | kErr, LampGroup::Err, false,
                    kNone},
        CommandCase{"ErrPutsOutLitErr", withLeds(kDcd | kB1 | kErr), LampCommand::Err, kDcd | kB1, LampGroup::Err,
                    false, kNone},
        CommandCase{"DsrSetsDsr", withLeds(kErr, true), LampCommand::Dsr, kErr | kDsr, LampGroup::Dsr, true, kNone},
        CommandCase{"DsrStaysLit", withLeds(kDsr), LampCommand::Dsr, kDsr, LampGroup::Dsr, false, kNone},
        // The first channel comes up.
        CommandCase{"DcdLightsDcdAndB1AndStartsTheConnection", withLeds(kDsr, true), LampCommand::Dcd,
                    kDsr | kDcd | kB1, LampGroup::Connection, false, kFirstChannelUp},
        CommandCase{"DcdAgainRestartsTheTimer", withLeds(kDcd | kB1 | kRx), LampCommand::Dcd, kDcd | kB1 | kRx,
                    LampGroup::Connection, false, kFirstChannelUp},
        // DCD while B2 is lit lights B1 only: no timer, no animation, and
        // the idle flag stays as it was.
        CommandCase{"DcdWhileB2LitLightsB1Only", withLeds(kDcd | kB2 | kTx, true), LampCommand::Dcd,
                    kDcd | kB2 | kTx | kB1, LampGroup::Connection, true, kNone},
        CommandCase{"DcdWhileOnlyB2LitKeepsDcdDark", withLeds(kB2), LampCommand::Dcd, kB2 | kB1,
                    LampGroup::Connection, false, kNone},
        // The second channel comes up.
        CommandCase{"ResLightsDcdAndB2", withLeds(0, true), LampCommand::Res, kDcd | kB2, LampGroup::Connection,
                    false, kConnectionUp},
        CommandCase{"ResWhileB1LitLightsB2Only", withLeds(kDcd | kB1 | kRx), LampCommand::Res,
                    kDcd | kB1 | kRx | kB2, LampGroup::Connection, false, kNone},
        // The first channel goes down.
        CommandCase{"OffEndsTheConnectionKeepingErrAndDsr", withLeds(kDcd | kB1 | kRx | kTx | kErr | kDsr),
                    LampCommand::Off, kErr | kDsr, LampGroup::Connection, true, kConnectionDown},
        CommandCase{"OffWhileB2LitPutsOutB1Only", withLeds(kDcd | kB1 | kB2 | kRx), LampCommand::Off,
                    kDcd | kB2 | kRx, LampGroup::Connection, false, kNone},
        CommandCase{"OffWithNothingLitStillEndsTheConnection", withLeds(0), LampCommand::Off, 0,
                    LampGroup::Connection, true, kConnectionDown},
        // The second channel goes down.
        CommandCase{"SusEndsTheConnectionKeepingErrAndDsr", withLeds(kDcd | kB2 | kTx | kErr | kDsr),
                    LampCommand::Sus, kErr | kDsr, LampGroup::Connection, true, kConnectionDown},
        CommandCase{"SusWhileB1LitPutsOutB2Only", withLeds(kDcd | kB1 | kB2 | kTx), LampCommand::Sus,
                    kDcd | kB1 | kTx, LampGroup::Connection, false, kNone}),
    [](const ::testing::TestParamInfo<CommandCase>& param) { return param.param.name; });

TEST(FpanelLampCommands, TwoErrEventsLeaveTheLampAsItWas) {
    // Starting both from dark and from lit, two ERR commands restore the exact lamps, because ERR
    // toggles only its own bit.
    for (LedState start : {LedState{0}, LedState(kErr | kDcd)}) {
        PanelState state = withLeds(start);
        handleLampCommand(state, LampCommand::Err);
        handleLampCommand(state, LampCommand::Err);
        EXPECT_EQ(state.ledState, start);
    }
}

// Dcd then Rx lights an activity lamp, and Off then marks the panel idle.
TEST(FpanelLampCommands, ActivityAfterTheLastChannelWentDownStaysDarkUntilTheNextCall) {
    PanelState state = withLeds(0);
    handleLampCommand(state, LampCommand::Dcd);
    handleLampCommand(state, LampCommand::Rx);
    handleLampCommand(state, LampCommand::Off);
    // While idle, Tx puts out both activity lamps instead of lighting TX.
    handleLampCommand(state, LampCommand::Tx);
    EXPECT_EQ(state.ledState & (kRx | kTx), 0);
    // The next Dcd clears idle, so Tx lights again, giving DCD, B1 and TX.
    handleLampCommand(state, LampCommand::Dcd);
    handleLampCommand(state, LampCommand::Tx);
    EXPECT_EQ(state.ledState, kDcd | kB1 | kTx);
}

TEST(FpanelLampCommands, TheActivityTickPutsOutBothActivityLampsOnly) {
    PanelState state = withLeds(kDcd | kB1 | kB2 | kRx | kTx | kErr | kDsr);
    // The tick clears RX and TX, keeps every other lamp, and sets the Tx group, whose repaint
    // covers the activity lamps.
    handleActivityTick(state);
    EXPECT_EQ(state.ledState, kDcd | kB1 | kB2 | kErr | kDsr);
    EXPECT_EQ(state.lampGroup, LampGroup::Tx);
}

TEST(FpanelLampCommands, CommandIdsAreTheHiddenButtonsOfTheDialog) {
    // Lamp commands are keyed by the dialog's hidden button ids. Ids just outside the used ranges,
    // such as 1013, 1019, 1022 and 1025, map to nothing.
    const std::pair<int, LampCommand> table[] = {
        {1014, LampCommand::Rx},  {1015, LampCommand::Tx},  {1016, LampCommand::Err}, {1, LampCommand::Dcd},
        {1017, LampCommand::Dsr}, {1018, LampCommand::Off}, {1023, LampCommand::Res}, {1024, LampCommand::Sus},
    };
    for (auto [id, command] : table)
        EXPECT_EQ(lampCommandOf(id), command) << id;
    for (int other : {0, 2, 1013, 1019, 1022, 1025, 32772})
        EXPECT_FALSE(lampCommandOf(other)) << other;
}

TEST(FpanelLampCommands, EachLineEventBringsItsLampCommand) {
    // The panel's own event routine and the link agent map events alike.
    const std::pair<uint32_t, int> table[] = {{7, 1014}, {8, 1015}, {9, 1016},  {10, 1},
                                              {11, 1017}, {12, 1018}, {13, 1023}, {14, 1024}};
    // Line events 7 to 14 each map to one command, with 10 giving the DCD command 1.
    for (auto [event, command] : table)
        EXPECT_EQ(facts::panel_command::forLineEvent(event), command) << event;
    // Every other event maps to nothing, including 101, which the event thread handles by ending
    // the panel instead.
    for (uint32_t ignored : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 15u, 50u, 100u, 101u, 102u, 255u})
        EXPECT_FALSE(facts::panel_command::forLineEvent(ignored)) << ignored;
}

// ---- Refresh -------------------------------------------------------------------

std::vector<Lamp> sorted(std::vector<Lamp> lamps) {
    // Sorting makes the repaint comparison ignore order.
    std::sort(lamps.begin(), lamps.end());
    return lamps;
}

// One refresh row: the lamp group and window stage set, and the lamps expected to be repainted.
struct RefreshCase {
    std::string name;
    LampGroup group;
    WindowStage stage;
    std::vector<Lamp> expected;
};

class RefreshTable : public ::testing::TestWithParam<RefreshCase> {};

TEST_P(RefreshTable, RepaintsTheLampsOfTheGroup) {
    const RefreshCase& c = GetParam();
    PanelState state;
    state.lampGroup = c.group;
    state.windowStage = c.stage;
    // Only the group and the stage are set, so the one-argument lampsToRepaint chooses from those
    // two alone.
    EXPECT_EQ(sorted(lampsToRepaint(state)), sorted(c.expected));
}

TEST(FpanelRefresh, AConnectionThatEndsAlsoRepaintsTheActivityLampsItPutOut) {
    PanelState state = withLeds(kDcd | kB1 | kTx | kErr);
    const LedState before = state.ledState;
    // Off from DCD, B1, TX and ERR leaves only ERR, so the changed bits are DCD, B1 and TX.
    handleLampCommand(state, LampCommand::Off);
    const LedState changed = static_cast<LedState>(before ^ state.ledState);
    // The repaint covers the five connection lamps plus TX, the activity lamp that went out, but
    // not RX or ERR, which did not change.
    EXPECT_EQ(sorted(lampsToRepaint(state, changed)),
              sorted({Lamp::Dcd, Lamp::Tx, Lamp::Rts, Lamp::Cts, Lamp::B1, Lamp::B2}));
    // Also before the first paint, where the connection lamps wait.
    state.windowStage = WindowStage::BeforeFirstPaint;
    // Before the first paint, the connection lamps are skipped, so of the changed RX and DCD only
    // RX is repainted.
    EXPECT_EQ(lampsToRepaint(state, led::kRx | led::kDcd), std::vector<Lamp>{Lamp::Rx});
}

// RTS and CTS light with the DCD bit, as the lamp table below checks, so they repaint with the
// connection lamps.
const std::vector<Lamp> kConnectionLamps{Lamp::Dcd, Lamp::Rts, Lamp::Cts, Lamp::B1, Lamp::B2};
const std::vector<Lamp> kActivityLamps{Lamp::Rx, Lamp::Tx, Lamp::Err};

// Connection lamps repaint only after the first paint, whether the window is hidden or shown. The
// activity and DSR groups repaint in every stage.
INSTANTIATE_TEST_SUITE_P(
    Fpanel, RefreshTable,
    ::testing::Values(
        RefreshCase{"ConnectionBeforeTheFirstPaintNothing", LampGroup::Connection, WindowStage::BeforeFirstPaint, {}},
        RefreshCase{"ConnectionWhileHidden", LampGroup::Connection, WindowStage::HiddenAfterFirstPaint,
                    kConnectionLamps},
        RefreshCase{"ConnectionWhileShown", LampGroup::Connection, WindowStage::ShownFromMenu, kConnectionLamps},
        RefreshCase{"Rx", LampGroup::Rx, WindowStage::BeforeFirstPaint, kActivityLamps},
        RefreshCase{"Tx", LampGroup::Tx, WindowStage::ShownFromMenu, kActivityLamps},
        RefreshCase{"Err", LampGroup::Err, WindowStage::HiddenAfterFirstPaint, kActivityLamps},
        RefreshCase{"Dsr", LampGroup::Dsr, WindowStage::BeforeFirstPaint, {Lamp::Dsr}}),
    [](const ::testing::TestParamInfo<RefreshCase>& param) { return param.param.name; });

// ---- The lamp table ------------------------------------------------------------

TEST(FpanelLamps, ControlIdsBitsAndStartingImages) {
    struct Row {
        Lamp lamp;
        int control;
        LedState bit;
        bool imageShownAtStart;
    };
    // RTS and CTS have no bit of their own and light with DCD. DSR is the only lamp whose image is
    // not shown at start.
    const Row rows[] = {
        {Lamp::Dcd, 1009, kDcd, true}, {Lamp::Rx, 1010, kRx, true},  {Lamp::Tx, 1011, kTx, true},
        {Lamp::Err, 1012, kErr, true}, {Lamp::Rts, 1019, kDcd, true}, {Lamp::Cts, 1020, kDcd, true},
        {Lamp::Dsr, 1013, kDsr, false}, {Lamp::B1, 1029, kB1, true},  {Lamp::B2, 1030, kB2, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(lampInfo(row.lamp).controlId, row.control);
        EXPECT_EQ(lampOfControl(row.control), row.lamp);
        EXPECT_TRUE(lampLit(row.bit, row.lamp));
        // Every bit except the lamp's own leaves it dark, so no other bit can light it.
        EXPECT_FALSE(lampLit(static_cast<LedState>(~row.bit), row.lamp));
        EXPECT_EQ(lampImageShownAtStart(row.lamp), row.imageShownAtStart);
    }
    // 1014 is the RX command button, not a lamp, so it maps to no lamp.
    EXPECT_FALSE(lampOfControl(1014));
}

TEST(FpanelLamps, NamesOfTheLitLamps) {
    // With nothing lit the name is "-". Otherwise the lit lamps are joined by spaces, here as DCD
    // TX B1.
    EXPECT_EQ(lampNames(0), "-");
    EXPECT_EQ(lampNames(kDcd | kB1 | kTx), "DCD TX B1");
}

} // namespace
} // namespace lumitra::fpanel
