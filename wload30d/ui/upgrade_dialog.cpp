/*
 * Builds the upgrade window and ties it to the core. Its buttons call RunUpgrade, RerunUpgrade and
 * the FTP session, and it implements UpgradeUi so the core reports back through the log, progress
 * bar, percent label, cursors and message boxes. state_ is handed to every core call, while
 * settings_ is read in initialise and written back on reject or a failed initialise. Construction
 * only builds controls; probe and initialise are separate calls, and model detection waits for the
 * first show. Core calls run inside the slots that start them, so UI updates repaint at once
 * instead of waiting for the event loop.
 */
#include "upgrade_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "about_dialog.h"
#include "artwork.h"
#include "lumitra/platform/qt/dialog_template.h"
#include "lumitra/platform/qt/messagebox.h"
#include "lumitra/platform/qt/window.h"
#include "lumitra/platform/process.h"
#include "lumitra/platform/windows.h"
#include "lumitra/wload30d/detection.h"
#include "lumitra/wload30d/ftp_update.h"
#include "lumitra/wload30d/startup_probe.h"
#include "lumitra/wload30d/string_table.h"
#include "lumitra/wload30d/upgrade_flow.h"

namespace lumitra::wload30d {

namespace qt = platform::qt;

namespace {

constexpr qt::DialogFont kFont = qt::DialogFont::GulimChe9;
// The message boxes the program shows without a caption of their own carry
// the program's name.
const QString kMessageCaption = QStringLiteral("wload30d");

// The length is passed explicitly, because a string_view need not end in a null character.
QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString stringText(int id) { return fromUtf8(loadString(id)); }

// The directory of the running program: its module path cut at the last
// backslash.
std::string programDirectory() {
    std::string path = platform::modulePath();
    std::size_t cut = path.rfind('\\');
    // With no backslash the whole path comes back unchanged. For example, C:\x\w.exe gives C:\x.
    return cut == std::string::npos ? path : path.substr(0, cut);
}

// Maps the core's icon kinds onto the Qt wrapper's kinds; None falls through to no icon.
qt::MessageIcon shownIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Exclamation: return qt::MessageIcon::Exclamation;
    case MessageIcon::Stop: return qt::MessageIcon::Stop;
    case MessageIcon::None: break;
    }
    return qt::MessageIcon::None;
}

} // namespace

UpgradeDialog::UpgradeDialog(std::string commandLine, QWidget* parent)
    : QDialog(parent), commandLine_(std::move(commandLine)) {
    setWindowTitle(fromUtf8(kProgramTitle));
    // Explicit top-level window flags give the dialog a minimise button, which a plain dialog
    // lacks.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Filled before any core call, because state_ is passed to each of them.
    state_.programDirectory = programDirectory();
    buildControls();
    // Ids that reach the platform command handler go to handleCommand. Its return value tells
    // whether the id was taken.
    qt::setCommandHandler(this, [this](int id) { return handleCommand(id); });
}

// Gives back every override cursor this dialog pushed, so the application cursor is not left busy
// after it closes.
UpgradeDialog::~UpgradeDialog() {
    while (waitCursors_ > 0)
        showArrowCursor();
}

void UpgradeDialog::buildControls() {
    // The 250-unit height is only provisional; setFixedSize at the end of this method sets the
    // real height from the measured log.
    qt::applyTemplate(this, kFont, 300, 250);
    const qt::DialogUnits units(kFont);

    auto* logo = new QLabel(this);
    logo->setPixmap(logoBitmap());
    qt::placeAt(logo, units, 8, 6, 34, 34);
    auto* title = new QLabel(QStringLiteral("Lumitra ISDN 단말기의 펌웨어 업그레이드 프로그램입니다."), this);
    qt::placeAt(title, units, 48, 10, 246, 10);
    auto* instruction = new QLabel(QStringLiteral("단말기에서 ISDN(U)-Line을 분리하신후 살행하십시오."), this);
    qt::placeAt(instruction, units, 48, 24, 246, 10);

    models_ = new QButtonGroup(this);
    int top = 46;
    // Radios are created in kRadioOrder, 14 units apart from top 46. Each takes its model number
    // as its group id, so idClicked and checkModelButton both use model numbers. Every number in
    // kRadioOrder must be found by findUpgradeModel, since its result is used directly.
    for (int number : kRadioOrder) {
        const UpgradeModel* model = findUpgradeModel(number);
        auto* radio = new QRadioButton(fromUtf8(model->radioText), this);
        qt::setControlId(radio, model->radioId);
        qt::placeAt(radio, units, 10, top, 154, 12);
        models_->addButton(radio, number);
        top += 14;
    }
    // Only a user click updates selectedModel, because setChecked in checkModelButton does not
    // emit idClicked.
    connect(models_, &QButtonGroup::idClicked, this, [this](int number) { state_.selectedModel = number; });

    auto* passwordLabel = new QLabel(QStringLiteral("패스워드 입력 :"), this);
    qt::placeAt(passwordLabel, units, 172, 46, 120, 10);
    savePassword_ = new QCheckBox(this);
    qt::setControlId(savePassword_, control::kSavePassword);
    qt::placeAt(savePassword_, units, 172, 60, 12, 12);
    connect(savePassword_, &QCheckBox::toggled, this,
            [this](bool checked) { settings_.savePassword = checked ? 1 : 0; });
    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    qt::setControlId(password_, control::kPassword);
    qt::placeAt(password_, units, 186, 59, 106, 13);

    run_ = new QPushButton(QStringLiteral("실   행"), this);
    qt::setControlId(run_, control::kRun);
    qt::placeAt(run_, units, 172, 80, 58, 16);
    auto* exit = new QPushButton(QStringLiteral("종   료"), this);
    qt::setControlId(exit, control::kExit);
    qt::placeAt(exit, units, 234, 80, 58, 16);
    rerun_ = new QPushButton(QStringLiteral("재실행"), this);
    qt::setControlId(rerun_, control::kRerun);
    rerun_->setEnabled(false);
    qt::placeAt(rerun_, units, 172, 100, 58, 16);
    auto* ftp = new QPushButton(QStringLiteral("FTP 다운로드"), this);
    qt::setControlId(ftp, control::kFtpDownload);
    qt::placeAt(ftp, units, 234, 100, 58, 16);
    for (QPushButton* button : {run_, exit, rerun_, ftp}) {
        // The dialog has no default button: Enter is its own key.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Exit goes through reject, so leaving this way saves the settings.
    connect(run_, &QPushButton::clicked, this, [this] { runUpgrade(); });
    connect(exit, &QPushButton::clicked, this, [this] { reject(); });
    connect(rerun_, &QPushButton::clicked, this, [this] { rerunUpgrade(); });
    connect(ftp, &QPushButton::clicked, this, [this] { ftpDownload(); });

    log_ = new QListWidget(this);
    qt::setControlId(log_, control::kLog);
    log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log_->setSortingEnabled(false);
    QPalette palette = log_->palette();
    palette.setColor(QPalette::Text, QColor(0, 155, 155));
    log_->setPalette(palette);
    qt::placeAt(log_, units, 8, 124, 284, 86);
    // The list shows exactly the lines the log keeps in view.
    log_->setUniformItemSizes(true);
    // A one-character sample row measures the row height for the current font. It is cleared
    // again, so the list starts empty, in step with lineCount_.
    log_->addItem(QStringLiteral("가"));
    const int rowHeight = log_->sizeHintForRow(0);
    log_->clear();
    // The list fits exactly kLogLinesInView rows plus its frame. For example, 8 rows of 15 pixels
    // with a 1-pixel frame gives 8×15+2 = 122.
    log_->setFixedHeight(kLogLinesInView * rowHeight + 2 * log_->frameWidth());

    // The progress group follows the list, whose height is the font's.
    auto* group = new QGroupBox(QStringLiteral("진행상태"), this);
    // bottom() is the list's last pixel row, hence the +1 before the 4-unit gap.
    const int groupTop = log_->geometry().bottom() + 1 + units.y(4);
    group->setGeometry(units.x(8), groupTop, units.x(284), units.y(30));
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    qt::setControlId(progress_, control::kProgress);
    // The bar and percent label are the dialog's children, not the group's, so they are placed in
    // dialog coordinates offset by groupTop.
    progress_->setGeometry(units.x(16), groupTop + units.y(13), units.x(226), units.y(10));
    percent_ = new QLabel(QStringLiteral("(  0%)"), this);
    qt::setControlId(percent_, control::kPercent);
    percent_->setVisible(false);
    percent_->setGeometry(units.x(248), groupTop + units.y(13), units.x(40), units.y(10));
    // The width is kept from the template; the height ends 6 units under the group and is fixed
    // there.
    setFixedSize(width(), group->geometry().bottom() + 1 + units.y(6));

    // The automatic start watches the mouse over the whole dialog.
    setMouseTracking(true);
    // Each existing child sends its events through eventFilter, so a mouse move over any control
    // counts. Children created after this loop are not covered.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->setMouseTracking(true);
        child->installEventFilter(this);
    }
}

// Any probe result other than Failed lets the program go on.
bool UpgradeDialog::probe() { return StartupProbe(this, state_, *this) != ProbeResult::Failed; }

bool UpgradeDialog::initialise() {
    // The About entry is added to the window's context menu only when its string is not empty.
    if (QString about = stringText(text::kAboutMenuEntry); !about.isEmpty()) {
        auto* separator = new QAction(this);
        separator->setSeparator(true);
        addAction(separator);
        auto* action = new QAction(about, this);
        connect(action, &QAction::triggered, this, [this] { showAbout(); });
        addAction(action);
        setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    setWindowIcon(programIcon());
    progress_->setRange(0, 100);
    settings_ = readUpgradeSettings();
    std::string_view agent = loadString(text::kInternetAgentName);
    // An empty agent-name string falls back to the fixed name.
    ftp_ = FtpUpdate::openSession(agent.empty() ? std::string_view("AppUnknown") : agent);
    if (!ftp_) {
        // Without a session the user is told, the settings just read are written back with the
        // password field's text, and false asks the caller to close.
        showMessage({}, loadString(text::kNoInternetSession), MessageIcon::None, true);
        saveSettings();
        return false;
    }
    return true;
}

void UpgradeDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Show events also come after a minimise and restore; the flag keeps detection to the first
    // one.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // Detection runs once the dialog is on the screen, as it asks the
    // terminal and logs into the visible list.
    QTimer::singleShot(0, this, [this] { firstShown(); });
}

void UpgradeDialog::firstShown() {
    DetectModel(state_, *this);
    // Runs after detection, so the saved password appears only once DetectModel returns.
    if (settings_.savePassword == 1) {
        savePassword_->setChecked(true);
        password_->setText(QString::fromStdString(settings_.password));
    }
}

// Passes the password field's text as it is at the moment of the call.
void UpgradeDialog::runUpgrade() { RunUpgrade(state_, *this, password_->text().toStdString()); }

void UpgradeDialog::rerunUpgrade() { RerunUpgrade(state_, *this); }

void UpgradeDialog::ftpDownload() {
    // Does nothing when initialise opened no session.
    if (ftp_)
        ftp_->run(state_, *this);
}

void UpgradeDialog::showAbout() {
    // exec blocks here until the About box closes.
    AboutDialog about(this);
    about.exec();
}

bool UpgradeDialog::handleCommand(int id) {
    // The low four bits are ignored, so ids 16 to 31 all open About. For example, 19 & ~0xF is 16.
    if ((id & ~0xF) == control::kAboutCommand) {
        showAbout();
        return true;
    }
    return false;
}

void UpgradeDialog::saveSettings() {
    // Keeps at most kPasswordLimit bytes of the field's UTF-8 text. The checkbox state is already
    // in settings_ through its toggled handler.
    settings_.password = password_->text().toStdString().substr(0, kPasswordLimit);
    writeUpgradeSettings(settings_);
}

// Escape, the close box and the exit button all end here, so each of them saves the settings.
void UpgradeDialog::reject() {
    saveSettings();
    QDialog::reject();
}

void UpgradeDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A focused button is clicked even though none is a default button.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
        } else {
            // Enter away from a button ends the dialog without saving.
            QDialog::done(QDialog::Accepted);
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

bool UpgradeDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only the first mouse move, and only when a command line was given, starts the upgrade.
    // autoStarted_ is set first, so later moves do nothing.
    if (event->type() == QEvent::MouseMove && !autoStarted_ && !commandLine_.empty()) {
        autoStarted_ = true;
        // Deferred, so the upgrade runs outside the event filter that saw the move.
        QTimer::singleShot(0, this, [this] { runUpgrade(); });
    }
    return QDialog::eventFilter(watched, event);
}

// UpgradeUi

void UpgradeDialog::logLine(std::string_view text) {
    log_->addItem(fromUtf8(text));
    ++lineCount_;
    // Once more than kLogLinesInView lines exist, row lineCount_-8 goes to the top. With 10 lines,
    // row 2 becomes the top row and rows 2 to 9 stay in view.
    if (lineCount_ > kLogLinesInView)
        log_->scrollToItem(log_->item(lineCount_ - kLogLinesInView), QAbstractItemView::PositionAtTop);
    // Paints at once, since the event loop is not reached while a core call is still running.
    log_->repaint();
}

void UpgradeDialog::setProgress(int value) { progress_->setValue(value); }

void UpgradeDialog::stepProgress() {
    // A step past the end starts again, as an activity indicator does.
    int next = progress_->value() + 1;
    // At 100 on the 0..100 range, the next step shows 0.
    progress_->setValue(next > progress_->maximum() ? progress_->minimum() : next);
}

void UpgradeDialog::setPercentText(std::string_view text) {
    percent_->setText(fromUtf8(text));
    percent_->repaint();
}

void UpgradeDialog::showPercentText() { percent_->setVisible(true); }

void UpgradeDialog::setRunEnabled(bool enabled) { run_->setEnabled(enabled); }

void UpgradeDialog::setRerunEnabled(bool enabled) { rerun_->setEnabled(enabled); }

// Paints the whole dialog immediately for the core, rather than scheduling it.
void UpgradeDialog::repaint() { QWidget::repaint(); }

void UpgradeDialog::checkModelButton(int model) {
    // A model number that has no radio button is ignored.
    if (QAbstractButton* button = models_->button(model))
        button->setChecked(true);
}

void UpgradeDialog::showWaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Each call pushes one override cursor and counts it.
    ++waitCursors_;
}

void UpgradeDialog::showArrowCursor() {
    // Pops every pushed cursor, so one call undoes any number of showWaitCursor calls.
    while (waitCursors_ > 0) {
        QApplication::restoreOverrideCursor();
        --waitCursors_;
    }
}

void UpgradeDialog::showMessage(std::string_view caption, std::string_view text, MessageIcon icon, bool owned) {
    // When owned is false the box has no parent. An empty caption falls back to the program name.
    qt::messageBox(owned ? this : nullptr, fromUtf8(text), caption.empty() ? kMessageCaption : fromUtf8(caption),
                   {qt::MessageButtons::Ok, shownIcon(icon)});
}

bool UpgradeDialog::confirmUpgrade(std::string_view text) {
    // Only Yes counts as confirmation; No or closing the box returns false.
    return qt::messageBox(this, fromUtf8(text), kMessageCaption,
                          {qt::MessageButtons::YesNo, qt::MessageIcon::Stop}) == platform::kIdYes;
}

} // namespace lumitra::wload30d
