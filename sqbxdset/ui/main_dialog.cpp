/*
 * Builds the configuration dialog and carries its lifetime from the terminal probe to closing.
 * initialise() sets the page variant from the terminal model, creates the three pages on the
 * sheet, runs the start-up read and lays out the sheet and its buttons; save(), defaults() and the
 * other members dereference the sheet and pages, so initialise() must run first. save() collects
 * the shown pages into the session, sends the configuration and stores the operator switch type;
 * both save and cancel then bring the front-panel manager forward before the dialog closes. An
 * application-wide event filter turns Alt+key presses inside the dialog into sheet page changes.
 */
#include "main_dialog.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>

#include "about_dialog.h"
#include "artwork.h"
#include "controls.h"
#include "control_ids.h"
#include "lumitra/devicelink/port_lookup.h"
#include "lumitra/devicelink/probe.h"
#include "lumitra/devicelink/terminal_model.h"
#include "lumitra/devicelink/trace.h"
#include "lumitra/platform/qt/messagebox.h"
#include "lumitra/platform/qt/window.h"
#include "lumitra/platform/windows.h"
#include "lumitra/sqbxdset/save_result.h"
#include "lumitra/sqbxdset/string_table.h"
#include "lumitra/sqbxdset/switch_type_setting.h"
#include "page1_multiple_numbers.h"
#include "page2_switch_type.h"
#include "page3_product_info.h"
#include "property_sheet.h"
#include "session.h"
#include "sheet_page.h"

namespace lumitra::sqbxdset {

namespace {

// The front-panel manager may be busy or gone; bringing it forward is a
// courtesy that must not hold up the end of the program.
constexpr platform::Milliseconds kActivateTimeout{2000};

// The sheet's margin in pixels, the buttons in dialog units.
constexpr int kSheetOffset = 7;
// Each button is 50 by 14 dialog units, and 5 units separate the buttons from each other, from the
// sheet above and from the dialog's lower edge.
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 5;

// The busy cursor while the terminal is being talked to.
class WaitCursor {
public:
    // Uses Qt's override-cursor stack: the constructor pushes a wait cursor and the destructor
    // pops it, so every exit from the scope, early returns included, restores the previous cursor.
    // Copying is deleted so that each push is popped exactly once.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// What the presence probe asks of the dialog being created.
class ProbeWindow : public devicelink::ProbeUi {
public:
    // The waiting_ flag keeps pushes and pops balanced: repeated calls push only one wait cursor,
    // and showArrowCursor pops only when this object has pushed one.
    void showWaitCursor() override {
        if (waiting_) return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        waiting_ = true;
    }
    void showArrowCursor() override {
        if (!waiting_) return;
        QApplication::restoreOverrideCursor();
        waiting_ = false;
    }
    // The integer argument is ignored and the caption is always the string-table message caption;
    // any icon other than Stop is shown as the exclamation icon.
    void showMessage(int, std::string_view text, devicelink::MessageIcon icon) override {
        const auto shown = icon == devicelink::MessageIcon::Stop ? platform::qt::MessageIcon::Stop
                                                                  : platform::qt::MessageIcon::Exclamation;
        platform::qt::messageBox(nullptr, QString::fromUtf8(text.data(), qsizetype(text.size())),
                                 stringText(text::kMessageCaption), {platform::qt::MessageButtons::Ok, shown});
    }
    // Only records the request; probe() reads the flag after ProbeTerminal returns.
    void destroyMainWindow() override { destroyed_ = true; }
    // Pops the wait cursor if the probe ended while it was still shown.
    ~ProbeWindow() override { showArrowCursor(); }

    bool destroyed() const { return destroyed_; }

private:
    bool waiting_ = false;
    bool destroyed_ = false;
};

}  // namespace

// The command handler routes menu command ids to handleCommand. The application-wide filter lets
// key presses aimed at any child widget reach eventFilter, and the destructor removes it again.
ConfigurationDialog::ConfigurationDialog(Session& session, QWidget* parent) : QDialog(parent), session_(session) {
    setWindowTitle(kMainDialogTitle);
    platform::qt::setCommandHandler(this, [this](int id) { return handleCommand(id); });
    qApp->installEventFilter(this);
}

ConfigurationDialog::~ConfigurationDialog() { qApp->removeEventFilter(this); }

bool ConfigurationDialog::probe() {
    ProbeWindow window;
    const bool answered = devicelink::ProbeTerminal(this, window);
    // The probe counts as successful only if the terminal answered and the probe did not also ask
    // for the main window to be destroyed.
    return answered && !window.destroyed();
}

void ConfigurationDialog::initialise() {
    auto* about = new QAction(stringText(text::kAboutMenuEntry), this);
    connect(about, &QAction::triggered, this, [this] { showAbout(); });
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    setWindowIcon(programIcon());

    const devicelink::TerminalModel model = devicelink::ModelLookup(session_.hardwareKey);
    // The variant is stored before the pages are created, so their later fills and layouts see the
    // right model.
    session_.state.variant = pageVariantOfLookup(devicelink::lookupNumber(model));

    sheet_ = new SettingsSheet(this);
    page3_ = new ProductInfoPage(session_, sheet_);
    page2_ = new SwitchTypePage(session_, sheet_);
    page1_ = new NumberPage(session_, sheet_);
    // Pages 3 and 2 are added before the start-up read; page 1 is added only after the read, once
    // the operator switch type has been settled.
    sheet_->addPage(page3_);
    sheet_->addPage(page2_);

    session_.readAtStartUp();
    // A loaded record with settings supplies the switch type; otherwise the stored setting does,
    // if there is one; if neither exists, operatorSwitchType keeps its earlier value.
    if (session_.state.recordLoaded && session_.state.settings) {
        session_.state.operatorSwitchType = session_.state.settings->switchType;
    } else if (const auto stored = readSwitchTypeSetting()) {
        session_.state.operatorSwitchType = *stored;
    }

    sheet_->addPage(page1_);
    makeLayout();
}

// The sheet fills the dialog's upper part, sized to its pages; the buttons
// sit under its right end on the pages' grid. "저 장" is the default button.
void ConfigurationDialog::makeLayout() {
    setFont(platform::qt::dialogFont(kDialogFont));
    const auto& units = dialogUnits();
    const QSize sheetSize = sheet_->sizeHint();
    // The sheet goes 7 pixels left of and above the frame's top-left corner.
    auto* frame = new QFrame(this);
    tagControl(frame, control::kSheetFrame);
    platform::qt::setControlKind(frame, "static");
    frame->setGeometry(QRect(QPoint(kSheetOffset + kSheetOffset, kSheetOffset + kSheetOffset), sheetSize));
    // lower() puts the frame behind the sheet. The sheet starts at (7,7) and the frame, which has
    // the same size, starts at (14,14), so only a 7-pixel strip of the frame shows past the
    // sheet's right and bottom edges.
    frame->lower();
    sheet_->setGeometry(QRect(frame->pos() - QPoint(kSheetOffset, kSheetOffset), sheetSize));

    QPushButton* save = makeButton(control::kSave, QStringLiteral("저 장"), this);
    QPushButton* cancel = makeButton(control::kCancel, QStringLiteral("취 소"), this);
    QPushButton* reset = makeButton(control::kDefaults, QStringLiteral("기본값"), this);
    const QSize buttonSize = units.size(kButtonWidth, kButtonHeight);
    const int buttonsTop = sheet_->geometry().bottom() + 1 + units.y(kButtonGap);
    // The three buttons end flush with the sheet's right edge. For example, with 75-pixel buttons
    // and an 8-pixel gap, left is right+1-241, and the third button ends at left+3*75+2*8 =
    // right+1.
    int left = sheet_->geometry().right() + 1 - 3 * buttonSize.width() - 2 * units.x(kButtonGap);
    for (QPushButton* button : {save, cancel, reset}) {
        button->setGeometry(QRect(QPoint(left, buttonsTop), buttonSize));
        left += buttonSize.width() + units.x(kButtonGap);
    }
    save->setDefault(true);
    // Width is the sheet's right edge plus the 7-pixel margin; height is the bottom of the buttons
    // plus one vertical gap.
    setFixedSize(sheet_->geometry().right() + 1 + kSheetOffset, buttonsTop + buttonSize.height() + units.y(kButtonGap));
    connect(save, &QPushButton::clicked, this, [this] { this->save(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(reset, &QPushButton::clicked, this, [this] { defaults(); });
}

void ConfigurationDialog::save() {
    {
        WaitCursor busy;
        // Page 2 is collected before page 1 because page 1's collect reads settings.switchType,
        // which page 2's collect writes. A page that has no window is skipped, so its settings
        // stay as they were read.
        if (page2_->hasWindow()) page2_->collect();
        if (page1_->hasWindow()) page1_->collect();
        if (!session_.state.recordLoaded) {
            showMessage(this, text::kNoRecord);
        } else {
            const ConfigSetResult result = ConfigSet(session_.state, session_.budgets.reply);
            devicelink::trace("ConfigSet:%s\n", toString(result));
            // saveMessageFor returns a string id for a result that needs a message and nothing for
            // success, which is traced as OK.
            if (const auto message = saveMessageFor(result)) {
                showMessage(this, *message);
                devicelink::trace("ConfigSet NG\n");
            } else {
                devicelink::trace("ConfigSet OK\n");
            }
        }
        // The operator switch type is written even when no record was loaded or ConfigSet failed.
        writeSwitchTypeSetting(session_.state.operatorSwitchType);
    }
    bringManagerForward();
    QDialog::accept();
}

void ConfigurationDialog::reject() {
    bringManagerForward();
    QDialog::reject();
}

void ConfigurationDialog::defaults() {
    // Does nothing unless page 1 or page 2 has a window. Page 2 is passed to the read only when it
    // has a window.
    if (!page1_->hasWindow() && !page2_->hasWindow()) return;
    WaitCursor busy;
    session_.readWithDefaults(page2_->hasWindow() ? page2_ : nullptr);
    if (page1_->hasWindow()) {
        page1_->showSettings();
    } else if (!session_.state.recordLoaded) {
        showMessage(this, text::kNoRecord);
    }
    if (page2_->hasWindow()) page2_->fill(SwitchTypePage::FillKind::DefaultsRefill);
}

void ConfigurationDialog::showAbout() {
    AboutDialog about(this);
    about.exec();
}

bool ConfigurationDialog::handleCommand(int id) {
    // Every command id in the inclusive About range opens the About dialog; returning true marks
    // the command as handled.
    if (id >= control::kAboutCommandFirst && id <= control::kAboutCommandLast) {
        showAbout();
        return true;
    }
    return false;
}

void ConfigurationDialog::bringManagerForward() {
    // Looks the manager up by its window title. If no window is found, nothing happens; otherwise
    // activation waits at most 2000 ms.
    const auto manager = platform::findWindow(loadString(text::kPanelTitle));
    if (manager) platform::activateWindow(*manager, kActivateTimeout);
}

bool ConfigurationDialog::eventFilter(QObject* watched, QEvent* event) {
    // Handles only key presses sent to this dialog or its descendants, and only once the sheet
    // exists. Apart from the keypad flag, the modifiers must be Alt alone. Returning the sheet's
    // answer consumes the key when a page with that mnemonic is activated.
    if (event->type() != QEvent::KeyPress || !sheet_ || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != this && !isAncestorOf(widget)) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier) return false;
    return sheet_->activatePageOfMnemonic(key->key());
}

}  // namespace lumitra::sqbxdset
