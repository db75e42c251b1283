// The panel window on the offscreen platform: its size with each set of
// sections, the lamps it shows, Esc and Enter, the balloon tip, dragging,
// showing and hiding, the published window, the icon buttons, the tray menu
// and the relay of commands from another thread.

#include "balloon_tip.h"
#include "command_relay.h"
#include "icon_button.h"
#include "lumitra/facts/registry.h"
#include "lumitra/facts/windows.h"
#include "lumitra/fpanel/lamps.h"
#include "lumitra/fpanel/panel_ids.h"
#include "lumitra/platform/registry.h"
#include "lumitra/platform/windows.h"
#include "lumitra/testsupport/qt_wait.h"
#include "panel_dialog.h"
#include "process_root.h"
#include "system_tray.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <map>
#include <thread>

namespace lumitra::fpanel {
namespace {

using testing::setPanelValue;

// Builds the one QApplication for the whole test binary on the first call and returns that same
// instance afterwards. argc and argv are static because Qt requires them to stay valid for the
// application's lifetime. The instance is never deleted, so it outlives every test.
QApplication& application() {
    static int argc = 1;
    static char name[] = "fpanel_window_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

// Reads "FPANEL View" under the current user's settings key. It gives nullopt when the key cannot
// be opened or the value is absent, so a test can tell "never written" apart from "0" or "1".
std::optional<std::string> panelView() {
    auto key = platform::RegistryKey::open(platform::Hive::CurrentUser, facts::kSettingsKey);
    auto value = key ? key->query("FPANEL View") : std::nullopt;
    return value ? std::optional<std::string>(value->text()) : std::nullopt;
}

// Each test starts from a clean registry and a running application. Every hook the panel may call
// appends a string to effects, so a test can check which side effects happened, how often and in
// what order.
class FpanelWindow : public testing::CleanRegistryTest {
protected:
    void SetUp() override {
        // The base SetUp runs first, so the registry is clean before any panel reads its settings.
        CleanRegistryTest::SetUp();
        // Makes sure QApplication exists before any widget is built.
        application();
        hooks.startTrayAnimation = [this] { effects.push_back("animation on"); };
        hooks.stopTrayAnimation = [this] { effects.push_back("animation off"); };
        hooks.retryDriver = [this] { effects.push_back("retry driver"); };
        // This is the only hook that records a name it is given rather than a fixed text. The
        // "PanelShown" and "PanelHidden" entries the tests count therefore arrive through
        // driverControl.
        hooks.driverControl = [this](driver::DriverControl control) { effects.push_back(driver::toString(control)); };
        // Records the protocol number and reports success, so a protocol switch in these tests
        // always goes through.
        hooks.setProtocol = [this](int protocol) {
            effects.push_back("protocol " + std::to_string(protocol));
            return true;
        };
        hooks.ended = [this] { effects.push_back("ended"); };
    }

    // The panel as the program makes it: initialised, shown at its start-up
    // place, and past its first paint (which hides it).
    std::unique_ptr<PanelDialog> startedPanel(bool keepInView = false) {
        auto panel = std::make_unique<PanelDialog>(hooks);
        panel->setKeepInView(keepInView);
        panel->initialise();
        panel->show();
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value. The wait stops as soon as the stage leaves BeforeFirstPaint, not when
        // the hide has finished.
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return panel->state().windowStage != WindowStage::BeforeFirstPaint; }));
        return panel;
    }
    std::unique_ptr<PanelDialog> shownPanel() {
        auto panel = startedPanel();
        // Brings the panel back from the tray. Waiting for exposure lets later geometry, pointer
        // and grab checks work on a mapped window.
        panel->handleCommand(command::kShowPanel);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        return panel;
    }

    // A visible lamp image means a dark lamp, the same rule publishedLampsLit states, so false
    // here means the lamp shows lit.
    static bool lampDark(const PanelDialog& panel, Lamp lamp) {
        return !panel.control(lampInfo(lamp).controlId)->isHidden();
    }
    // The lamps as the published window reports them: an image shown is a
    // dark lamp.
    static std::map<int, bool> publishedLampsLit() {
        // Maps each lamp control id to whether that lamp is lit.
        std::map<int, bool> lit;
        // Looks the panel up by title through the platform window layer rather than through the
        // PanelDialog object, so the check sees what another process would see.
        auto window = platform::findWindow(facts::kPanelTitle);
        auto controls = window ? platform::listControls(*window) : std::nullopt;
        // With no window or no control list, the map stays empty and any expected lamps show up as
        // missing.
        if (controls)
            for (const platform::ControlInfo& control : *controls)
                if (lampOfControl(control.id))
                    lit[control.id] = !control.visible;
        return lit;
    }

    // Passed to every PanelDialog a test builds and filled in by SetUp.
    PanelDialog::Hooks hooks;
    // Hook calls in the order they ran. Tests clear it to ignore earlier ones.
    std::vector<std::string> effects;
};

// ---- Start-up, sections and size -----------------------------------------------

TEST_F(FpanelWindow, TheFirstPaintSendsThePanelToTheTray) {
    // The first paint hides the panel, but the hide may land after the stage change startedPanel
    // waited for, hence the second wait.
    auto panel = startedPanel();
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return panel->isHidden(); }));
    EXPECT_EQ(panel->state().windowStage, WindowStage::HiddenAfterFirstPaint);
    // The hide caused by the first paint leaves the stored view at "1", whereas kHidePanel writes
    // "0" (see HidingAndShowingKeepLampsAndPlace).
    EXPECT_EQ(panelView(), "1");
    EXPECT_EQ(panel->windowTitle().toStdString(), facts::kPanelTitle);
    EXPECT_TRUE(effects.empty());
}

TEST_F(FpanelWindow, WithoutANotificationAreaThePanelStaysInView) {
    // keepInView true stands for a desktop with no notification area, so the first paint does not
    // hide the panel.
    auto panel = startedPanel(true);
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return panel->state().windowStage == WindowStage::ShownFromMenu; }));
    EXPECT_TRUE(panel->isVisible());
    // Same place and size as the explicit "EM" layout in the next test.
    EXPECT_EQ(panel->geometry(), QRect(20, 20, 255, 121));
    // Staying in view is reported once, through the driverControl hook.
    EXPECT_EQ(effects, std::vector<std::string>{"PanelShown"});
}

TEST_F(FpanelWindow, WithEAndMTheShownPanelIs255By121) {
    // With both letters set, both sections show and the window is 255 by 121.
    setPanelValue("FPANELPANEL Show", "EM");
    auto panel = shownPanel();
    EXPECT_EQ(panel->geometry(), QRect(20, 20, 255, 121));
    EXPECT_TRUE(panel->control(control::kLcdBackground)->isVisible());
    EXPECT_EQ(panel->control(control::kToolsBackground)->pos(), QPoint(0, 68));
    EXPECT_EQ(panel->control(command::kToolFirmwareUpgrade)->pos(), QPoint(33, 69));
    EXPECT_EQ(panel->control(command::kHidePanel)->pos(), QPoint(231, 2));
    EXPECT_EQ(panel->control(1030)->pos(), QPoint(215, 39));
    // Sections that are off and the unused tool stay hidden. The streamed id names the failing
    // control.
    for (int off : {control::kProtocolBackground, control::kText1Background, control::kText2Background,
                    command::kToolUnused, control::kText1List})
        EXPECT_TRUE(panel->control(off)->isHidden()) << off;
}

TEST_F(FpanelWindow, WithOnlyMOnlyTheToolsShowIn255By72) {
    // Without the LCD section, the height drops from 121 to 72, and the tools strip moves from y
    // 68 to y 19. Both are the same 49 pixels.
    setPanelValue("FPANELPANEL Show", "M");
    auto panel = shownPanel();
    EXPECT_EQ(panel->geometry(), QRect(20, 20, 255, 72));
    EXPECT_TRUE(panel->control(control::kLcdBackground)->isHidden());
    EXPECT_TRUE(panel->control(command::kLcdClose)->isHidden());
    for (const LampInfo& lamp : kLamps)
        EXPECT_TRUE(panel->control(lamp.controlId)->isHidden()) << lamp.name;
    EXPECT_EQ(panel->control(control::kToolsBackground)->pos(), QPoint(0, 19));
    // The first tool sits one pixel below the top of its strip, as the firmware tool does in the
    // EM layout (69 against 68).
    EXPECT_EQ(panel->control(command::kToolConfiguration)->pos(), QPoint(7, 20));
    // Lamp commands still change the state; the hidden lamps stay hidden.
    panel->handleCommand(facts::panel_command::kDcd);
    // kDcd sets two state bits, DCD and B1.
    EXPECT_EQ(panel->state().ledState, led::kDcd | led::kB1);
    // These lamp controls exist in this layout but are never shown while their section is off.
    EXPECT_TRUE(panel->control(1009)->isHidden());
    EXPECT_TRUE(panel->control(1010)->isHidden());
}

TEST_F(FpanelWindow, SectionSwitchesShowWhichSectionsAreOn) {
    setPanelValue("FPANELPANEL Show", "EM");
    // The stored protocol is read at start-up, so it must be written before the panel is made.
    setPanelValue("PROTOCOL", "5");
    auto panel = startedPanel();
    // Equal cacheKey values mean the same pixmap, which is how "same icon both ways" is checked.
    auto icons = [&](int id) { return panel->iconButton(id)->normalIcon().cacheKey(); };
    EXPECT_EQ(panel->protocol(), 5);
    // On: the same icon both ways; off: a pointer icon and a plain one.
    EXPECT_EQ(panel->iconButton(command::kLcdToggle)->overIcon().cacheKey(), icons(command::kLcdToggle));
    // The Text1 section is off in "EM", so its toggle has a different icon under the pointer.
    EXPECT_NE(panel->iconButton(command::kText1Toggle)->overIcon().cacheKey(), icons(command::kText1Toggle));
    // The selected protocol's button shows its selected icon both ways.
    EXPECT_EQ(panel->iconButton(command::kProtocol5)->overIcon().cacheKey(), icons(command::kProtocol5));
    EXPECT_NE(panel->iconButton(command::kProtocol0)->overIcon().cacheKey(), icons(command::kProtocol0));
    // Selecting protocol 0 moves the selected look from button 5 to button 0 and calls setProtocol
    // once, with 0.
    panel->handleCommand(command::kProtocol0);
    EXPECT_EQ(panel->protocol(), 0);
    EXPECT_EQ(panel->iconButton(command::kProtocol0)->overIcon().cacheKey(), icons(command::kProtocol0));
    EXPECT_NE(panel->iconButton(command::kProtocol5)->overIcon().cacheKey(), icons(command::kProtocol5));
    EXPECT_EQ(effects, std::vector<std::string>{"protocol 0"});
}

// ---- Lamps ---------------------------------------------------------------------

TEST_F(FpanelWindow, LampImagesFollowTheLampCommands) {
    auto panel = shownPanel();
    // Drops the PanelShown that shownPanel caused, so only effects of the lamp commands remain.
    effects.clear();
    // The DSR lamp shows lit from the start.
    EXPECT_FALSE(lampDark(*panel, Lamp::Dsr));
    // DCD lights DCD, RTS, CTS and B1, leaves B2 dark and starts the activity timer.
    panel->handleCommand(facts::panel_command::kDcd);
    for (Lamp lamp : {Lamp::Dcd, Lamp::Rts, Lamp::Cts, Lamp::B1})
        EXPECT_FALSE(lampDark(*panel, lamp)) << lampInfo(lamp).name;
    EXPECT_TRUE(lampDark(*panel, Lamp::B2));
    EXPECT_TRUE(panel->activityTimerActive());
    panel->handleCommand(facts::panel_command::kRx);
    EXPECT_FALSE(lampDark(*panel, Lamp::Rx));
    // TX takes over from RX: the RX lamp goes dark as TX lights.
    panel->handleCommand(facts::panel_command::kTx);
    EXPECT_TRUE(lampDark(*panel, Lamp::Rx));
    EXPECT_FALSE(lampDark(*panel, Lamp::Tx));
    panel->handleCommand(facts::panel_command::kErr);
    EXPECT_FALSE(lampDark(*panel, Lamp::Err));
    // OFF darkens every connection lamp and stops the activity timer.
    panel->handleCommand(facts::panel_command::kOff);
    for (Lamp lamp : {Lamp::Dcd, Lamp::Rts, Lamp::Cts, Lamp::B1, Lamp::Rx, Lamp::Tx})
        EXPECT_TRUE(lampDark(*panel, lamp)) << lampInfo(lamp).name;
    // ERR outlives the connection.
    EXPECT_FALSE(lampDark(*panel, Lamp::Err));
    EXPECT_FALSE(panel->activityTimerActive());
    // These three calls, in this order, are all the hooks that ran over the whole command
    // sequence.
    EXPECT_EQ(effects, (std::vector<std::string>{"retry driver", "animation on", "animation off"}));
}

TEST_F(FpanelWindow, BeforeTheFirstPaintConnectionLampsWaitForTheNextRepaint) {
    // The panel is never shown here, so it stays in BeforeFirstPaint while the commands arrive.
    auto panel = std::make_unique<PanelDialog>(hooks);
    panel->initialise();
    // The state changes at once, but the DCD image is not updated until a repaint. RX, by
    // contrast, shows lit immediately.
    panel->handleCommand(facts::panel_command::kDcd);
    EXPECT_EQ(panel->state().ledState, led::kDcd | led::kB1);
    EXPECT_TRUE(lampDark(*panel, Lamp::Dcd));
    panel->handleCommand(facts::panel_command::kRx);
    EXPECT_FALSE(lampDark(*panel, Lamp::Rx));
    // The first paint hides the window, and that repaints the current group.
    panel->show();
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return panel->state().windowStage != WindowStage::BeforeFirstPaint; }));
    // Once past the first paint, the next DCD command shows its lamp lit straight away.
    panel->handleCommand(facts::panel_command::kDcd);
    EXPECT_FALSE(lampDark(*panel, Lamp::Dcd));
}

TEST_F(FpanelWindow, ThePublishedWindowReportsTheLamps) {
    auto panel = startedPanel();
    // The panel publishes a window findable by its title as soon as it has started, even though it
    // is hidden.
    auto window = platform::findWindow(facts::kPanelTitle);
    ASSERT_TRUE(window);
    // Commands sent through the platform window layer reach the panel's command handling. None
    // means the command was delivered.
    ASSERT_EQ(platform::sendCommand(*window, facts::panel_command::kDcd), platform::WindowError::None);
    ASSERT_EQ(platform::sendCommand(*window, facts::panel_command::kRes), platform::WindowError::None);
    ASSERT_EQ(platform::sendCommand(*window, facts::panel_command::kTx), platform::WindowError::None);
    // Every lamp control the panel publishes must appear here, lit or dark, because
    // publishedLampsLit records each control that lampOfControl recognises.
    const std::map<int, bool> expected{{1009, true}, {1010, false}, {1011, true},  {1012, false}, {1019, true},
                                       {1020, true}, {1013, true},  {1029, true}, {1030, true}};
    EXPECT_EQ(publishedLampsLit(), expected);
    // An id that matches no control is refused with NoControl.
    EXPECT_EQ(platform::sendCommand(*window, 4242), platform::WindowError::NoControl);
}

TEST_F(FpanelWindow, HidingAndShowingKeepLampsAndPlace) {
    auto panel = shownPanel();
    panel->handleCommand(facts::panel_command::kDcd);
    panel->handleCommand(facts::panel_command::kRx);
    // The panel is moved before hiding, so the restored place is a chosen one rather than the
    // start-up place.
    panel->move(100, 120);
    const QPoint placed = panel->pos();
    panel->handleCommand(command::kHidePanel);
    EXPECT_TRUE(panel->isHidden());
    // kHidePanel writes "0" to the stored view, and kShowPanel writes "1" again.
    EXPECT_EQ(panelView(), "0");
    panel->handleCommand(command::kShowPanel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panelView(), "1");
    EXPECT_EQ(panel->pos(), placed);
    EXPECT_EQ(panel->state().ledState, led::kDcd | led::kB1 | led::kRx);
    EXPECT_FALSE(lampDark(*panel, Lamp::Dcd));
    EXPECT_FALSE(lampDark(*panel, Lamp::Rx));
    // One hide, and two shows: the one in shownPanel plus the one above.
    EXPECT_EQ(std::count(effects.begin(), effects.end(), "PanelHidden"), 1);
    EXPECT_EQ(std::count(effects.begin(), effects.end(), "PanelShown"), 2);
}

TEST_F(FpanelWindow, TheWindowsCloseRequestHidesIt) {
    auto panel = shownPanel();
    // Closing the window only hides it: the view becomes "0" and the end hook is not called.
    panel->close();
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(panelView(), "0");
    EXPECT_EQ(std::count(effects.begin(), effects.end(), "ended"), 0);
}

TEST_F(FpanelWindow, ExitEndsThePanelOutOfView) {
    auto panel = shownPanel();
    // kExit hides the panel, stores view "0", and calls the ended hook last.
    panel->handleCommand(command::kExit);
    EXPECT_EQ(effects.back(), "ended");
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(panelView(), "0");
}

TEST_F(FpanelWindow, CommandTwoEndsThePanel) {
    auto panel = shownPanel();
    // kEndPanel ends the panel the same way; only the ended hook and the hide are checked here.
    panel->handleCommand(command::kEndPanel);
    EXPECT_EQ(effects.back(), "ended");
    EXPECT_TRUE(panel->isHidden());
}

// ---- Keys ----------------------------------------------------------------------

TEST_F(FpanelWindow, EscLeavesThePanelOpen) {
    auto panel = shownPanel();
    // Esc is sent both to the dialog and to a child tool. Neither may close the panel or end it.
    QTest::keyClick(panel.get(), Qt::Key_Escape);
    QTest::keyClick(panel->control(command::kToolConfiguration), Qt::Key_Escape);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->result(), 0);
    EXPECT_EQ(std::count(effects.begin(), effects.end(), "ended"), 0);
}

TEST_F(FpanelWindow, EnterIsDcd) {
    auto panel = shownPanel();
    // Return on the dialog acts as the DCD command and sets the same two bits.
    QTest::keyClick(panel.get(), Qt::Key_Return);
    EXPECT_EQ(panel->state().ledState, led::kDcd | led::kB1);
    EXPECT_FALSE(lampDark(*panel, Lamp::Dcd));
    // Enter on a tool button must not close the dialog.
    QTest::keyClick(panel->control(command::kToolFirmwareUpgrade), Qt::Key_Enter);
    EXPECT_TRUE(panel->isVisible());
}

// ---- The balloon tip ------------------------------------------------------------

TEST_F(FpanelWindow, TheTipFollowsThePointerOverAToolAndAPressHidesIt) {
    auto panel = shownPanel();
    QWidget* firmware = panel->control(command::kToolFirmwareUpgrade);
    BalloonTip* tip = panel->balloonTip();
    // Point inside the firmware tool, in the tool's own coordinates.
    const QPoint inside(10, 12);
    QTest::mouseMove(firmware, inside);
    // The tip appears only after events are processed, so the test waits for it.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return tip->isVisible(); }));
    EXPECT_EQ(tip->currentText(), QStringLiteral("펌웨어수정"));
    EXPECT_EQ(tip->currentTool(), firmware);
    // The tip's top-left corner sits at the pointer's global position, and its size is 150 by 20.
    EXPECT_EQ(tip->geometry(), QRect(firmware->mapToGlobal(inside), QSize(150, 20)));
    // Moving the pointer by (4, 3) moves the tip by the same offset.
    QTest::mouseMove(firmware, inside + QPoint(4, 3));
    EXPECT_EQ(tip->pos(), firmware->mapToGlobal(inside + QPoint(4, 3)));
    // A press hides the tip. The release follows so the tool is not left pressed.
    QTest::mousePress(firmware, Qt::LeftButton, {}, inside + QPoint(4, 3));
    EXPECT_TRUE(tip->isHidden());
    QTest::mouseRelease(firmware, Qt::LeftButton, {}, inside + QPoint(4, 3));
}

TEST_F(FpanelWindow, TheTipGoesWhenThePointerLeavesTheTool) {
    auto panel = shownPanel();
    BalloonTip* tip = panel->balloonTip();
    QTest::mouseMove(panel->control(command::kToolDriverRemover), QPoint(5, 5));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return tip->isVisible(); }));
    EXPECT_EQ(tip->currentText(), QStringLiteral("드라이버제거"));
    // The point lies on a lamp, outside every tool, so the tip must leave.
    QTest::mouseMove(panel.get(), panel->control(1009)->pos() + QPoint(2, 1));
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return tip->isHidden(); }));
    // The unused tool and the lamps have no tip.
    EXPECT_FALSE(tip->addTool(panel->control(command::kToolDriverRemover), QStringLiteral("x")));
}

TEST_F(FpanelWindow, AKeyHidesTheTip) {
    auto panel = shownPanel();
    BalloonTip* tip = panel->balloonTip();
    QTest::mouseMove(panel->control(command::kToolInstallationCheck), QPoint(5, 5));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return tip->isVisible(); }));
    // The leading space is part of this tool's text and is kept as is.
    EXPECT_EQ(tip->currentText(), QStringLiteral(" 설치 확인"));
    // Any key hides the tip; A is just an example.
    QTest::keyClick(panel.get(), Qt::Key_A);
    EXPECT_TRUE(tip->isHidden());
}

TEST_F(FpanelWindow, ATextWiderThanTheTextRectangleWraps) {
    auto panel = startedPanel();
    BalloonTip* tip = panel->balloonTip();
    // wraps() measures a text against the tip's text rectangle. The two short tool texts fit, and
    // the long one below does not.
    EXPECT_FALSE(tip->wraps(QStringLiteral("펌웨어수정")));
    EXPECT_FALSE(tip->wraps(QStringLiteral(" 설치 확인")));
    EXPECT_TRUE(tip->wraps(QStringLiteral("단말기의 펌웨어를 새 버전으로 수정합니다")));
    // The outline: the body from x 10, and the pointer's triangle on the
    // left, narrowing to its tip at (0, 0).
    const QRegion outline = BalloonTip::balloonRegion(150, 20);
    // (10, 0) is the top-left of the body, and (149, 19) is its last pixel.
    EXPECT_TRUE(outline.contains(QPoint(10, 0)));
    EXPECT_TRUE(outline.contains(QPoint(149, 19)));
    // (5, 3) lies inside the triangle near its tip. (5, 10) and (2, 19) lie below the narrowing
    // edge, outside it.
    EXPECT_TRUE(outline.contains(QPoint(5, 3)));
    EXPECT_FALSE(outline.contains(QPoint(5, 10)));
    EXPECT_FALSE(outline.contains(QPoint(2, 19)));
}

// ---- Dragging ------------------------------------------------------------------

TEST_F(FpanelWindow, DraggingTheBackgroundMovesThePanel) {
    auto panel = shownPanel();
    const QPoint start = panel->pos();
    // A background point away from every control, so the press reaches the dialog itself.
    const QPoint grip(120, 10);  // on the title strip
    QTest::mousePress(panel.get(), Qt::LeftButton, {}, grip);
    QTest::mouseMove(panel.get(), grip + QPoint(30, 25));
    QTest::mouseRelease(panel.get(), Qt::LeftButton, {}, grip + QPoint(30, 25));
    // Press, move and release by (30, 25) move the panel by exactly (30, 25).
    EXPECT_EQ(panel->pos(), start + QPoint(30, 25));
}

// ---- Icon buttons ----------------------------------------------------------------

TEST_F(FpanelWindow, IconButtonsShowTheirOtherIconWhenPressed) {
    auto panel = shownPanel();
    IconButton* button = panel->iconButton(command::kToolConfiguration);
    ASSERT_NE(button, nullptr);
    // The button is 26 by 25 and drawn without a border.
    EXPECT_EQ(button->size(), QSize(26, 25));
    EXPECT_FALSE(button->drawBorder());
    // The normal icon is shown while the button is up, and the over icon while it is down.
    EXPECT_EQ(button->shownIcon().cacheKey(), button->normalIcon().cacheKey());
    button->setDown(true);
    EXPECT_EQ(button->shownIcon().cacheKey(), button->overIcon().cacheKey());
    // Drawn pressed, the picture moves one pixel right and down. (The
    // icons' rounded corners let the panel through; their insides are
    // opaque.)
    auto inside = [](const QImage& image, int offset) {
        return image.copy(4 + offset, 4 + offset, 16, 16).convertToFormat(QImage::Format_RGB32);
    };
    const QImage down = button->grab().toImage();
    button->setDown(false);
    const QImage up = button->grab().toImage();
    // Pressed, the over icon is drawn shifted by (1, 1).
    EXPECT_EQ(inside(down, 1), inside(button->overIcon().toImage(), 0));
    EXPECT_EQ(inside(up, 0), inside(button->normalIcon().toImage(), 0));
    // The two icons differ, so the up comparison above really tells them apart.
    EXPECT_NE(inside(up, 0), inside(button->overIcon().toImage(), 0));
}

// The icons are drawn with their alpha: a button's corners, which its
// rounded icon leaves uncovered, show the panel behind it, not a button face.
// (Antialiasing of the icon's rim may touch a corner pixel lightly.)
TEST_F(FpanelWindow, IconButtonCornersShowThePanelBehindThem) {
    setPanelValue("FPANELPANEL Show", "EM");
    auto panel = shownPanel();
    // Only buttons that are visible and have an icon are checked.
    QList<IconButton*> buttons;
    for (IconButton* button : panel->findChildren<IconButton*>())
        if (button->isVisible() && !button->shownIcon().isNull())
            buttons.push_back(button);
    // At least ten buttons, so the check cannot pass on an empty list.
    ASSERT_GE(buttons.size(), 10);
    const QImage withButtons = panel->grab().toImage();
    // The panel is grabbed with and without the buttons, which gives the background at the very
    // same pixels. The buttons are shown again afterwards.
    for (IconButton* button : buttons)
        button->hide();
    const QImage behind = panel->grab().toImage();
    for (IconButton* button : buttons)
        button->show();

    // Tolerance per colour channel, out of 255.
    constexpr int kAntialiasing = 32;
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= kAntialiasing && std::abs(qGreen(a) - qGreen(b)) <= kAntialiasing &&
               std::abs(qBlue(a) - qBlue(b)) <= kAntialiasing;
    };
    for (IconButton* button : buttons) {
        const QRect area = button->geometry();
        // QRect's right and bottom are the last pixels inside. For a 26 by 25 button at (7, 20),
        // the corners are (7, 20), (32, 20), (7, 44) and (32, 44). Button geometry is in panel
        // coordinates, the same as the grabbed image's.
        for (QPoint corner : {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()}) {
            const QRgb shown = withButtons.pixel(corner);
            const QRgb panelThere = behind.pixel(corner);
            // On failure, the message names the button's control id and both colours.
            EXPECT_TRUE(near(shown, panelThere))
                << "button " << button->property("lumitraControlId").toInt() << " at (" << corner.x() << ", "
                << corner.y() << "): " << QColor(shown).name().toStdString() << " over "
                << QColor(panelThere).name().toStdString();
        }
    }
}

TEST_F(FpanelWindow, IconButtonsFollowThePointerWhileTheProgramIsActive) {
    auto panel = shownPanel();
    // The panel must be the active window for this check. Where the platform will not activate it,
    // the test is skipped.
    QApplication::setActiveWindow(panel.get());
    if (QApplication::activeWindow() != panel.get())
        GTEST_SKIP() << "this platform does not activate windows";
    IconButton* button = panel->iconButton(command::kToolDriverRemover);
    QTest::mouseMove(button, QPoint(5, 5));
    // Over the button, pointerOver turns true and the button grabs the mouse.
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return button->pointerOver(); }));
    EXPECT_EQ(QWidget::mouseGrabber(), button);
    // Moving the pointer to an empty panel point clears pointerOver and releases the grab.
    QTest::mouseMove(panel.get(), QPoint(200, 10));
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return !button->pointerOver(); }));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// ---- The tray ------------------------------------------------------------------

TEST_F(FpanelWindow, TheTrayMenuHasItsItemsAndDefault) {
    auto panel = startedPanel();
    std::vector<int> sent;
    // The callback records each command id the tray sends.
    TrayIcon tray(panel.get(), [&](int id) { sent.push_back(id); });
    // Index 3 counts separators: 0 is 57664, 1 a separator, 2 is 32771 and 3 is 32772, which the
    // double-click below must send.
    tray.setDefaultMenuItem(3, true);
    auto menu = tray.createMenu(panel.get());
    const std::vector<std::pair<int, QString>> expected{
        {57664, QStringLiteral("Lumitra 관리자에 대하여...")}, {0, {}},
        {32771, QStringLiteral("단말기 설정")},             {32772, QStringLiteral("Lumitra 관리자 보기")},
        {0, {}},                                          {57665, QStringLiteral("마침")}};
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const QAction* action = actions[static_cast<qsizetype>(i)];
        // Separators are marked with id 0 in the expected list and carry no text.
        EXPECT_EQ(action->isSeparator(), expected[i].first == 0) << i;
        if (expected[i].first == 0)
            continue;
        EXPECT_EQ(action->data().toInt(), expected[i].first);
        EXPECT_EQ(action->text(), expected[i].second);
        // Only the first item is disabled.
        EXPECT_EQ(action->isEnabled(), expected[i].first != 57664);
    }
    EXPECT_EQ(menu->defaultAction(), actions[3]);
    // A double-click gives the default item's command, as the menu would.
    tray.notify(QSystemTrayIcon::DoubleClick);
    tray.notify(QSystemTrayIcon::Trigger);
    tray.notify(QSystemTrayIcon::MiddleClick);
    EXPECT_EQ(sent, std::vector<int>{32772});
}

TEST_F(FpanelWindow, ADoubleClickShowsThePanelAsTheMenuItemDoes) {
    // Another window has the focus when the user turns to the tray.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    if (!QTest::qWaitForWindowActive(&elsewhere))
        GTEST_SKIP() << "this platform does not activate windows";

    // A reference panel is shown through the menu command, and its geometry is recorded.
    auto byMenu = startedPanel();
    byMenu->handleCommand(command::kShowPanel);
    EXPECT_TRUE(QTest::qWaitForWindowActive(byMenu.get())) << "the menu's show activates the panel";
    const QRect menuGeometry = byMenu->geometry();
    // The first panel is destroyed and focus is returned to the other window, so the second panel
    // starts from the same conditions.
    byMenu.reset();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    auto byClick = startedPanel();
    // The tray forwards each command to the panel's handleCommand.
    TrayIcon tray(byClick.get(), [&](int id) { byClick->handleCommand(id); });
    tray.setDefaultMenuItem(3, true);
    tray.notify(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(byClick->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(byClick.get())) << "the double-click's show activates the panel";
    // The double-click shows the panel at the same place and size, and in the same stage, as the
    // menu item does.
    EXPECT_EQ(byClick->geometry(), menuGeometry);
    EXPECT_EQ(byClick->state().windowStage, WindowStage::ShownFromMenu);
}

TEST_F(FpanelWindow, WithoutANotificationAreaTheTrayIconCannotBeAdded) {
    // Runs only on a desktop with no notification area.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "this desktop has a notification area";
    auto panel = startedPanel();
    // The empty callback means no command can be sent.
    TrayIcon tray(panel.get(), {});
    // Creating the icon fails, and the tray stays disabled.
    EXPECT_FALSE(tray.create(QString::fromUtf8(facts::kPanelTitle.data(), qsizetype(facts::kPanelTitle.size())), 128));
    EXPECT_FALSE(tray.enabled());
    // Starting the animation on a disabled tray has no effect.
    tray.startAnimation();
    EXPECT_FALSE(tray.animating());
}

// ---- Commands from another thread ---------------------------------------------

TEST_F(FpanelWindow, TheRelayRunsCommandsOnTheWindowThreadAndWaits) {
    auto panel = startedPanel();
    // The handler checks that each relayed command runs on the panel's thread.
    CommandRelay relay(panel.get(), [&](int id) {
        EXPECT_EQ(QThread::currentThread(), panel->thread());
        panel->handleCommand(id);
    });
    std::atomic<int> handled{0};
    // The sender thread blocks in each send until its command has been handled. handled counts the
    // sends that returned true.
    std::thread sender([&] {
        for (int id : {facts::panel_command::kDcd, facts::panel_command::kRx})
            handled += relay.send(id) ? 1 : 0;
    });
    // The test thread must process events for the relayed commands to run. Without this, the sends
    // would keep waiting.
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return handled == 2; }));
    // The join comes after both commands are handled, so it cannot block.
    sender.join();
    // Both commands took effect, in order, on the panel's state.
    EXPECT_EQ(panel->state().ledState, led::kDcd | led::kB1 | led::kRx);
}

TEST_F(FpanelWindow, ClosingTheRelayReleasesAWaitingSender) {
    auto panel = startedPanel();
    CommandRelay relay(panel.get(), [&](int id) { panel->handleCommand(id); });
    std::atomic<bool> done{false};
    std::atomic<bool> result{true};
    // The window thread does not run its events while the sender waits.
    std::thread sender([&] {
        // The 60 s timeout is long enough that only close() can end this wait.
        result = relay.send(facts::panel_command::kDcd, std::chrono::milliseconds(60000));
        done = true;
    });
    // close() may run before or after the sender starts waiting. The result is false either way,
    // since a send after close is also refused (last line).
    std::this_thread::yield();
    relay.close();
    sender.join();
    EXPECT_TRUE(done);
    EXPECT_FALSE(result);
    // Processing events after close runs nothing: the DCD command never reaches the panel, and the
    // state stays 0.
    QApplication::processEvents();
    EXPECT_EQ(panel->state().ledState, 0);
    EXPECT_FALSE(relay.send(facts::panel_command::kDcd));
}

} // namespace
} // namespace lumitra::fpanel
