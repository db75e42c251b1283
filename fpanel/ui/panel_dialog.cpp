/*
 * Builds the front panel as a frameless tool window whose controls are all kept in controls_ under
 * their control ids, and turns command ids into actions. The constructor builds the controls;
 * initialise must follow, since it looks them up by id to add tooltips, read the start-up settings
 * and lay out the sections. Button clicks, the platform command handler and the system menu all
 * meet in handleCommand, which passes lamp commands to handleLampCommand and applies the results
 * to the timer, the hooks and the lamp images. state_.windowStage tracks the first paint and first
 * showing, and an application-wide event filter feeds the balloon tip.
 */
#include "panel_dialog.h"

#include "about_dialog.h"
#include "artwork.h"
#include "balloon_tip.h"
#include "icon_button.h"
#include "lumitra/facts/windows.h"
#include "lumitra/fpanel/panel_ids.h"
#include "lumitra/fpanel/section_layout.h"
#include "lumitra/fpanel/tool_launcher.h"
#include "lumitra/platform/process.h"
#include "lumitra/platform/qt/window.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <cstdio>
#include <utility>

namespace lumitra::fpanel {

namespace {

namespace qt = platform::qt;

// The length is passed explicitly, so the view need not end in a null character.
QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QPoint toQPoint(Point point) { return {point.x, point.y}; }

// The start-up place: out of sight at the top right, one pixel wide.
constexpr int kStartupRightOffset = 190;
constexpr int kStartupTop = -20;
constexpr QSize kStartupSize{1, 23};
// Where the panel first appears when shown from the menu.
constexpr QPoint kFirstShownPosition{20, 20};

// The hidden buttons that take the lamp commands and the end of the panel,
// in the template's order.
constexpr int kHiddenButtons[] = {facts::panel_command::kDsr, facts::panel_command::kRx,  facts::panel_command::kErr,
                                  facts::panel_command::kOff, facts::panel_command::kDcd, command::kEndPanel,
                                  facts::panel_command::kTx,  facts::panel_command::kRes, facts::panel_command::kSus};

// The icons of an icon button: under the pointer or pressed / otherwise.
struct ButtonIcons {
    // The control id, which is also the command its click sends to handleCommand.
    int id;
    // Artwork numbers handed to artwork::buttonIcon.
    int over;
    int normal;
};
// All four close buttons share one icon pair.
constexpr ButtonIcons kSectionCloseIcons[] = {
    {command::kLcdClose, 161, 192},
    {command::kProtocolSectionOff, 161, 192},
    {command::kText1SectionOff, 161, 192},
    {command::kText2SectionOff, 161, 192},
};
constexpr ButtonIcons kToolIcons[] = {
    {command::kToolConfiguration, 180, 179},    {command::kToolFirmwareUpgrade, 194, 193},
    {command::kToolUnused, 196, 195},           {command::kToolDriverRemover, 198, 197},
    {command::kToolInstallationCheck, 200, 199},
};
// Start-up icons only; updateProtocolIcons replaces those of kProtocol0 and kProtocol5 during
// initialise.
constexpr ButtonIcons kProtocolIcons[] = {
    {command::kProtocol0, 220, 209},    {command::kProtocolV120, 212, 212}, {command::kProtocolX25, 214, 214},
    {command::kProtocol5, 221, 216},    {command::kProtocolVoice, 218, 218},
};
// The section switches of the tools section: icons when on, and when off.
struct ToggleIcons {
    // When the section is on, the on icon serves both states; when off, offOver shows under the
    // pointer and offNormal otherwise.
    int id;
    Section section;
    int on;
    int offOver;
    int offNormal;
};
constexpr ToggleIcons kToggleIcons[] = {
    {command::kLcdToggle, Section::Lcd, 163, 224, 162},
    {command::kProtocolToggle, Section::Protocol, 202, 225, 201},
    {command::kText1Toggle, Section::Text1, 204, 226, 203},
    {command::kText2Toggle, Section::Text2, 206, 227, 205},
};

// Commands that do nothing.
bool isInertCommand(int id) {
    // handleCommand reports these ids as handled without acting; kLcdClose is among them, so only
    // the other three close buttons turn a section off.
    switch (id) {
    case command::kLcdClose:
    case command::kToolUnused:
    case command::kLcdToggle:
    case command::kProtocolToggle:
    case command::kText1Toggle:
    case command::kText2Toggle:
    case command::kProtocolV120:
    case command::kProtocolX25:
    case command::kProtocolVoice:
        return true;
    default:
        return false;
    }
}

// Text1 and Text2 share one background bitmap.
int bitmapOfSection(Section section) {
    switch (section) {
    case Section::Lcd: return artwork::bitmap::kLcdBackground;
    case Section::Protocol: return artwork::bitmap::kProtocolBackground;
    case Section::Text1:
    case Section::Text2: return artwork::bitmap::kTextBackground;
    case Section::Tools: return artwork::bitmap::kToolsBackground;
    }
    return 0;
}

} // namespace

PanelDialog::PanelDialog(Hooks hooks, QWidget* parent) : QDialog(parent), hooks_(std::move(hooks)) {
    // Qt::Tool with WA_ShowWithoutActivating keeps the panel out of the taskbar and from taking
    // focus when it appears.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(QFont(QStringLiteral("Arial"), 8));
    setWindowIcon(artwork::programIcon());
    // The timer is only set up here; applyEffects starts it when a lamp command asks for it.
    activityTimer_.setInterval(kActivityTimerPeriodMs);
    connect(&activityTimer_, &QTimer::timeout, this, [this] { onActivityTick(); });
    // Controls exist from here on, but are unplaced and without tooltips until initialise runs.
    buildTemplate();
}

// Removes the filter that addTooltips installed on the application, so events stop reaching a
// destroyed panel.
PanelDialog::~PanelDialog() { QApplication::instance()->removeEventFilter(this); }

// ---- The template --------------------------------------------------------------

void PanelDialog::buildTemplate() {
    addImage(control::kTitleStrip, artwork::panelBitmap(artwork::bitmap::kTitleStrip), {0, 0});
    for (Section section : kSections)
        addImage(sectionBackgroundId(section), artwork::panelBitmap(bitmapOfSection(section)),
                 toQPoint(sectionPosition(section, SectionFlags{.protocol = true, .text1 = true, .text2 = true})));
    const QPixmap lampOff = artwork::panelBitmap(artwork::bitmap::kLampOff);
    for (const LampInfo& lamp : kLamps) {
        // Every lamp image holds the same "off" bitmap; which lamp it is comes from its position
        // and control id.
        QLabel* image = addImage(lamp.controlId, lampOff, {lamp.x, lamp.y});
        image->setVisible(lampImageShownAtStart(lamp.lamp));
    }
    for (const ButtonIcons& icons : kSectionCloseIcons)
        addIconButton(icons.id, icons.over, icons.normal, {});
    for (const ButtonIcons& icons : kToolIcons)
        addIconButton(icons.id, icons.over, icons.normal, {});
    for (const ButtonIcons& icons : kProtocolIcons)
        addIconButton(icons.id, icons.over, icons.normal, {});
    for (const ToggleIcons& icons : kToggleIcons)
        addIconButton(icons.id, icons.on, icons.on, {});
    // The hide button alone gets its final position here.
    addIconButton(command::kHidePanel, 223, 223, toQPoint(kHideButtonPosition));

    // The two list boxes take no commands; they are sized and coloured, then registered under
    // their ids.
    for (int list : {control::kText1List, control::kText2List}) {
        auto* box = new QListWidget(this);
        QPalette colours = box->palette();
        colours.setColor(QPalette::Base, QColor::fromRgb(artwork::kListBackground));
        colours.setColor(QPalette::Text, Qt::black);
        box->setPalette(colours);
        box->setFrameShape(QFrame::NoFrame);
        box->setFixedSize(220, 40);
        qt::setControlId(box, list);
        controls_.insert(list, box);
    }
    // Hidden buttons give lamp and end commands a control id to arrive at; their clicks go through
    // handleCommand like the visible ones.
    for (int id : kHiddenButtons)
        addHiddenButton(id);
    // Icons at the base of their windows' z-order: the lamp images lie over
    // the LCD background, the buttons over their sections.
    for (Section section : kSections)
        controls_.value(sectionBackgroundId(section))->lower();
}

QLabel* PanelDialog::addImage(int id, const QPixmap& pixmap, QPoint position) {
    auto* image = new QLabel(this);
    image->setPixmap(pixmap);
    image->setFixedSize(pixmap.size());
    image->move(position);
    qt::setControlId(image, id);
    // QHash::insert replaces an earlier control with the same id in the table, though both stay
    // children of the dialog.
    controls_.insert(id, image);
    return image;
}

IconButton* PanelDialog::addIconButton(int id, int overIcon, int normalIcon, QPoint position) {
    auto* button = new IconButton(this);
    button->setIcons(artwork::buttonIcon(overIcon), artwork::buttonIcon(normalIcon));
    // TabFocus: a mouse click does not move the keyboard focus onto the button.
    button->setFocusPolicy(Qt::TabFocus);
    button->move(position);
    qt::setControlId(button, id);
    controls_.insert(id, button);
    // handleCommand's result is ignored for clicks.
    connect(button, &QPushButton::clicked, this, [this, id] { handleCommand(id); });
    return button;
}

void PanelDialog::addHiddenButton(int id) {
    auto* button = new QPushButton(this);
    button->setAutoDefault(false);
    // Only the DCD button is the default; with autoDefault off, a focused button never becomes the
    // default instead.
    button->setDefault(id == facts::panel_command::kDcd);
    button->hide();
    qt::setControlId(button, id);
    controls_.insert(id, button);
    connect(button, &QPushButton::clicked, this, [this, id] { handleCommand(id); });
}

// Null when the id is missing or not an IconButton; callers here pass only ids that buildTemplate
// made as icon buttons and dereference the result directly.
IconButton* PanelDialog::iconButton(int id) const { return dynamic_cast<IconButton*>(controls_.value(id)); }

// ---- Initialisation ------------------------------------------------------------

void PanelDialog::initialise() {
    setWindowTitle(fromUtf8(facts::kPanelTitle));
    addTooltips();
    setWindowIcon(artwork::programIcon());
    // Without a screen the width counts as 0, putting x at -190; on a screen 1920 wide the window
    // goes to (1730, -20), 1 by 23 pixels.
    const int screenWidth = screen() ? screen()->geometry().width() : 0;
    setGeometry(QRect(QPoint(screenWidth - kStartupRightOffset, kStartupTop), kStartupSize));
    qt::publishWindow(this);
    // The boolean returned tells the platform layer whether the id was known.
    qt::setCommandHandler(this, [this](int id) { return handleCommand(id); });
    writePanelView(true);

    const StartupSettings settings = readStartupSettings({sections_, protocol_});
    sections_ = settings.sections;
    protocol_ = settings.protocol;
    // Sections are placed only after the settings have replaced sections_.
    layoutSections();
    // The panel's buttons draw no edges; the unused tool is not offered.
    for (QWidget* widget : std::as_const(controls_))
        if (auto* button = dynamic_cast<IconButton*>(widget))
            button->setDrawBorder(false);
    // placeSection never shows this button either, so it stays hidden through later layouts.
    control(command::kToolUnused)->hide();
    // Run after the settings were read, so the icons match the stored protocol and sections.
    updateProtocolIcons();
    updateSectionToggleIcons();
}

void PanelDialog::addTooltips() {
    // Only four tools get a tip; the unused tool and the other buttons have none.
    balloonTip_ = new BalloonTip(this);
    balloonTip_->addTool(control(command::kToolConfiguration), fromUtf8(text::kTipConfiguration));
    balloonTip_->addTool(control(command::kToolFirmwareUpgrade), fromUtf8(text::kTipFirmwareUpgrade));
    balloonTip_->addTool(control(command::kToolDriverRemover), fromUtf8(text::kTipDriverRemover));
    balloonTip_->addTool(control(command::kToolInstallationCheck), fromUtf8(text::kTipInstallationCheck));
    // Every event of the panel passes the tip first.
    QApplication::instance()->installEventFilter(this);
}

// ---- Layout ------------------------------------------------------------------

void PanelDialog::layoutSections() {
    // Positions depend on which sections are on, so every change re-places all sections.
    for (Section section : kSections)
        placeSection(section);
}

void PanelDialog::placeSection(Section section) {
    // The tools section is always placed, after the sections that are on.
    const bool shown = sections_.isOn(section) || section == Section::Tools;
    QWidget* background = control(sectionBackgroundId(section));
    background->move(toQPoint(sectionPosition(section, sections_)));
    background->setVisible(shown);
    for (const SectionControl& placed : sectionControls(section)) {
        QWidget* widget = control(placed.id);
        widget->move(toQPoint(controlPosition(section, placed, sections_)));
        // kToolUnused is never shown, whatever its section does.
        widget->setVisible(shown && placed.id != command::kToolUnused);
    }
    // Showing the LCD section again does not bring lamps back here; refresh sets them.
    if (section == Section::Lcd && !shown)
        for (const LampInfo& lamp : kLamps)
            control(lamp.controlId)->hide();
}

void PanelDialog::sectionOff(Section section) {
    sections_.set(section, false);
    layoutSections();
    // A panel in view takes its new height where it stands.
    if (state_.windowStage == WindowStage::ShownFromMenu) {
        const Size size = shownWindowSize(sections_);
        resize(size.width, size.height);
    }
    updateSectionToggleIcons();
}

void PanelDialog::updateSectionToggleIcons() {
    for (const ToggleIcons& icons : kToggleIcons) {
        const bool on = sections_.isOn(icons.section);
        // With Protocol off, for example, the button shows 225 under the pointer and 201
        // otherwise; when on, 202 in both.
        iconButton(icons.id)->setIcons(artwork::buttonIcon(on ? icons.on : icons.offOver),
                                       artwork::buttonIcon(on ? icons.on : icons.offNormal));
    }
}

void PanelDialog::selectProtocol(int protocol) {
    // Whether the terminal took it shows only in the trace file.
    if (hooks_.setProtocol)
        hooks_.setProtocol(protocol);
    protocol_ = protocol;
    updateProtocolIcons();
}

void PanelDialog::updateProtocolIcons() {
    // The selected protocol's button shows one icon in both states: default gives kProtocol0
    // 208/208 and kProtocol5 221/216; alternate gives kProtocol0 220/209 and kProtocol5 217/217.
    const bool alternate = protocol_ == kProtocolAlternate;
    iconButton(command::kProtocol0)->setIcons(artwork::buttonIcon(alternate ? 220 : 208),
                                               artwork::buttonIcon(alternate ? 209 : 208));
    iconButton(command::kProtocol5)->setIcons(artwork::buttonIcon(alternate ? 217 : 221),
                                               artwork::buttonIcon(alternate ? 217 : 216));
}

// ---- Commands ------------------------------------------------------------------

bool PanelDialog::handleCommand(int id) {
    // Lamp commands are tested first, so an id lampCommandOf maps never reaches the inert list or
    // the switch.
    if (auto lamp = lampCommandOf(id)) {
        onLampCommand(*lamp);
        return true;
    }
    if (isInertCommand(id))
        return true;
    switch (id) {
    // Unlike kExit, this leaves the stored panel view as it was.
    case command::kEndPanel: endPanel(); return true;
    case command::kHidePanel: hidePanel(); return true;
    case command::kShowPanel: showPanel(); return true;
    case command::kExit: exitPanel(); return true;
    case command::kAbout:
    case command::kSystemMenuAbout: showAbout(); return true;
    case command::kStartConfiguration: launchConfiguration(); return true;
    case command::kToolConfiguration:
    case command::kToolFirmwareUpgrade:
    case command::kToolDriverRemover:
    case command::kToolInstallationCheck: launch(id); return true;
    case command::kProtocolSectionOff: sectionOff(Section::Protocol); return true;
    case command::kText1SectionOff: sectionOff(Section::Text1); return true;
    case command::kText2SectionOff: sectionOff(Section::Text2); return true;
    case command::kProtocol0: selectProtocol(kProtocolDefault); return true;
    case command::kProtocol5: selectProtocol(kProtocolAlternate); return true;
    // Unknown ids return false to the platform command handler.
    default: return false;
    }
}

void PanelDialog::launch(int toolButton) {
    // A tool that cannot be started is not reported.
    launchTool(toolButton);
}

void PanelDialog::onLampCommand(LampCommand command) {
    const LedState before = state_.ledState;
    const LampEffects effects = handleLampCommand(state_, command);
    applyEffects(effects);
    // XOR keeps only the bits that changed: 0x05 before and 0x04 after gives 0x01, so just that
    // lamp is repainted.
    refresh(static_cast<LedState>(before ^ state_.ledState));
    char note[64];
    // snprintf truncates a note longer than 63 characters instead of overrunning.
    std::snprintf(note, sizeof note, "fpanel: lamps 0x%02X after %s\n", state_.ledState, toString(command));
    platform::debugOutput(note);
}

void PanelDialog::onActivityTick() {
    handleActivityTick(state_);
    refresh();
    char note[64];
    std::snprintf(note, sizeof note, "fpanel: lamps 0x%02X after timer\n", state_.ledState);
    platform::debugOutput(note);
}

void PanelDialog::applyEffects(const LampEffects& effects) {
    // Start is applied before kill, so effects asking for both leave the timer stopped.
    if (effects.startActivityTimer)
        activityTimer_.start();
    if (effects.killActivityTimer)
        activityTimer_.stop();
    // Each hook is optional; a missing one makes its effect a no-op.
    if (effects.retryDriver && hooks_.retryDriver)
        hooks_.retryDriver();
    if (effects.startTrayAnimation && hooks_.startTrayAnimation)
        hooks_.startTrayAnimation();
    if (effects.stopTrayAnimation && hooks_.stopTrayAnimation)
        hooks_.stopTrayAnimation();
}

void PanelDialog::refresh(LedState changed) {
    // Lamps of an LCD section that is off stay hidden with it.
    if (!sections_.lcd)
        return;
    for (Lamp lamp : lampsToRepaint(state_, changed))
        control(lampInfo(lamp).controlId)->setVisible(!lampLit(state_.ledState, lamp));
}

// ---- Visibility and ending -----------------------------------------------------

void PanelDialog::showPanel(Activation activation) {
    writePanelView(true);
    // The first showing places the panel; later ones keep it where the user
    // left it. A showing before the first paint counts as the first one.
    if (state_.windowStage != WindowStage::ShownFromMenu) {
        state_.windowStage = WindowStage::ShownFromMenu;
        const Size size = shownWindowSize(sections_);
        // The first showing puts the panel at (20, 20) with the height of the sections that are
        // on.
        setGeometry(QRect(kFirstShownPosition, QSize(size.width, size.height)));
    }
    if (hooks_.driverControl)
        hooks_.driverControl(driver::DriverControl::PanelShown);
    show();
    // The deferred showing after the first paint passes KeepFocusElsewhere, so it neither raises
    // nor activates the window.
    if (activation == Activation::Activate) {
        raise();
        activateWindow();
    }
}

void PanelDialog::hidePanel() {
    // Hiding comes before the view is written and the driver is told.
    hide();
    writePanelView(false);
    if (hooks_.driverControl)
        hooks_.driverControl(driver::DriverControl::PanelHidden);
}

void PanelDialog::exitPanel() {
    writePanelView(false);
    endPanel();
}

void PanelDialog::endPanel() {
    activityTimer_.stop();
    // The timer is stopped first, so no tick changes the lamps once the ended hook runs.
    hide();
    if (hooks_.ended)
        hooks_.ended();
}

void PanelDialog::showAbout() {
    AboutDialog about(this);
    // exec runs a nested event loop; commands and timer ticks are still handled while the box is
    // open.
    about.exec();
}

void PanelDialog::afterFirstPaint() {
    // The first paint sends the panel to the tray; a showing that came
    // first keeps it in view.
    if (state_.windowStage != WindowStage::BeforeFirstPaint)
        return;
    // If keepInView_ is set, the showPanel below finds this stage and treats its showing as the
    // first, placing the panel at (20, 20).
    state_.windowStage = WindowStage::HiddenAfterFirstPaint;
    hide();
    if (keepInView_)
        showPanel(Activation::KeepFocusElsewhere);
}

// ---- Events --------------------------------------------------------------------

void PanelDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // firstPaintSeen_ makes this fire once per panel, whatever the stage.
    if (!firstPaintSeen_) {
        firstPaintSeen_ = true;
        // Not inside the paint itself: the window hides once it is done.
        QMetaObject::invokeMethod(this, [this] { afterFirstPaint(); }, Qt::QueuedConnection);
    }
}

void PanelDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The lamp images are set again on each show and hide.
    refresh();
}

void PanelDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    refresh();
}

void PanelDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        // Swallowed: Esc never closes the panel.
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The hidden DCD button is the default button.
        static_cast<QPushButton*>(control(facts::panel_command::kDcd))->click();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void PanelDialog::closeEvent(QCloseEvent* event) {
    // Ignoring the close keeps the panel alive; closing only hides it.
    event->ignore();
    hidePanel();
}

void PanelDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    // A press on the background moves the whole panel with the pointer: the
    // window system's own move where there is one, by hand otherwise.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    dragging_ = true;
    // Press at (300, 200) with the frame at (250, 180) gives an offset of (50, 20); a move to
    // (400, 260) then puts the window at (350, 240).
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void PanelDialog::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - dragOffset_);
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void PanelDialog::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    QDialog::mouseReleaseEvent(event);
}

void PanelDialog::contextMenuEvent(QContextMenuEvent* event) {
    // The panel shows no caption and so no system-menu box; its system menu
    // opens on the background instead.
    QMenu systemMenu(this);
    QAction* about = systemMenu.addAction(fromUtf8(text::kSystemMenuAbout));
    // exec returns null when the menu is dismissed, so only choosing the entry runs the command.
    if (systemMenu.exec(event->globalPos()) == about)
        handleCommand(command::kSystemMenuAbout);
}

bool PanelDialog::eventFilter(QObject* watched, QEvent* event) {
    // The tip does not exist before initialise; the filter lets everything through until then.
    if (!balloonTip_ || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // The tip's own events and those of other windows are skipped.
    if (widget == balloonTip_ || widget->window() != this)
        return false;
    // A mouse event that a control passes on to its parents is relayed once,
    // for the control that got it first: the one holding the mouse, or else
    // the one under the pointer.
    if (auto* mouse = dynamic_cast<QMouseEvent*>(event)) {
        QWidget* first = QWidget::mouseGrabber();
        if (!first)
            first = childAt(mapFromGlobal(mouse->globalPosition().toPoint()));
        // A move over a tool button reaches the button, then the dialog as the event bubbles up;
        // only the first pass, where watched equals the button under the pointer or holding the
        // mouse, is relayed.
        if (widget != (first ? first : this))
            return false;
    }
    balloonTip_->relay(watched, event);
    // Always false: the tip only watches, and every event still reaches its target.
    return false;
}

} // namespace lumitra::fpanel
