/*
 * Builds the checker's main window from fixed dialog-unit positions and runs the checks on
 * request. The constructor applies the template font and size, creates the controls, and wires the
 * About entry both as a context-menu action and as command 16. Each show ticks the boxes of the
 * installed models. 실행 and the default button both call run, which reads the five boxes in
 * footprint-table order and refills the report list from runChecks. report_ and modelBoxes_ are
 * set once by createControls, which must run before run or tickInstalledModels touch them.
 */
#include "main_dialog.h"

#include "about_dialog.h"
#include "artwork.h"
#include "control_ids.h"

#include "lumitra/facts/windows.h"
#include "lumitra/footprint/probes.h"
#include "lumitra/platform/qt/dialog_template.h"
#include "lumitra/platform/qt/window.h"
#include "lumitra/qbxcheck/report.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace lumitra::qbxcheck {

namespace qt = lumitra::platform::qt;

namespace {

constexpr int kTemplateWidth = 374;
constexpr int kTemplateHeight = 241;
// The report's text colour.
const QColor kReportText(51, 51, 153);

// The explicit length lets views that are not null-terminated, such as the facts constants,
// convert without reading past their end.
QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QString MainDialog::title() {
    return fromUtf8(facts::kCheckerTitle);
}

MainDialog::MainDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(title());
    setWindowIcon(programIcon());
    qt::applyTemplate(this, qt::DialogFont::GulimChe9, kTemplateWidth, kTemplateHeight);
    createControls();

    // The system menu's About entry, also reachable as command 16.
    auto* about = new QAction(QStringLiteral("&About qbxcheck..."), this);
    // The same showAbout is reached from the context menu through this action and from command 16
    // through the handler below.
    connect(about, &QAction::triggered, this, [this] { showAbout(); });
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // Returning false for any other id leaves that command to the default handling.
    qt::setCommandHandler(this, [this](int id) {
        if (id != control::kAboutCommand)
            return false;
        showAbout();
        return true;
    });
}

void MainDialog::createControls() {
    const qt::DialogUnits units(qt::DialogFont::GulimChe9);

    auto* logo = new QLabel(this);
    logo->setPixmap(logoBitmap());
    qt::placeAt(logo, units, 7, 7, 72, 36);

    const QString explanation[] = {
        QStringLiteral("시스템의 Lumitra ISDN 단말기 PC 드라이버와 전화접속 어뎁터와"),
        QStringLiteral("프로토콜등 전화접속네트워크의 설치를 확인하려고 합니다."),
        QStringLiteral("이 확인절차에서 검증이 되지 않는 것도 있을 수 있습니다."),
    };
    // The three lines stack 11 units apart, at y 10, 21 and 32, each 9 units tall.
    for (int line = 0; line < 3; ++line) {
        auto* text = new QLabel(explanation[line], this);
        qt::placeAt(text, units, 88, 10 + 11 * line, 279, 9);
    }

    report_ = new QListWidget(this);
    qt::setControlId(report_, control::kReport);
    // The scroll bar is always shown, so the list's width does not change when a long report
    // starts to scroll.
    report_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    report_->setUniformItemSizes(true);
    report_->setTextElideMode(Qt::ElideNone);
    QPalette palette = report_->palette();
    palette.setColor(QPalette::Text, kReportText);
    report_->setPalette(palette);
    qt::placeAt(report_, units, 7, 50, 292, 166);

    // Index model selects the same model in kDriverFootprints, kModelBoxes and modelBoxes_. All
    // three must keep one order, or a box would carry one model's name and another's id.
    for (size_t model = 0; model < modelBoxes_.size(); ++model) {
        const auto name = footprint::kDriverFootprints[model].modelName;
        auto* box = new QCheckBox(fromUtf8(name), this);
        qt::setControlId(box, control::kModelBoxes[model]);
        // The boxes stack 14 units apart: y is 52, 66, 80, 94 and 108 for models 0 to 4.
        qt::placeAt(box, units, 308, 52 + 14 * static_cast<int>(model), 60, 10);
        modelBoxes_[model] = box;
    }

    auto* runButton = new QPushButton(QStringLiteral("실행"), this);
    runButton->setDefault(true);
    qt::setControlId(runButton, control::kRun);
    qt::placeAt(runButton, units, 308, 162, 58, 14);
    connect(runButton, &QPushButton::clicked, this, [this] { run(); });
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    qt::setControlId(cancel, control::kCancel);
    qt::placeAt(cancel, units, 308, 181, 58, 14);
    // 취소 and 완료 both reject, so the dialog closes the same way whichever is pressed.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* done = new QPushButton(QStringLiteral("완료"), this);
    qt::setControlId(done, control::kDone);
    qt::placeAt(done, units, 308, 200, 58, 14);
    connect(done, &QPushButton::clicked, this, &QDialog::reject);

    auto* version = new QLabel(QStringLiteral("Lumitra ISDN 설치 확인 Version 2.0    (주)Lumitra 고객지원"), this);
    version->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    qt::placeAt(version, units, 7, 222, 359, 12);
}

// The Enter key and the default button end in accept. Overriding it keeps the dialog open and runs
// the checks instead of closing.
void MainDialog::accept() {
    // The default button runs the checks; the dialog stays open.
    run();
}

void MainDialog::run() {
    // Emptied line by line from the top, as the list is cleared before every run.
    for (int count = report_->count(); count > 0; --count)
        delete report_->takeItem(0);
    // Reads every box into ticked, so runChecks gets the state at the moment of the press.
    std::array<bool, kDriverModelCount> ticked{};
    for (size_t model = 0; model < ticked.size(); ++model)
        ticked[model] = modelBoxes_[model]->isChecked();
    for (const std::string& line : runChecks(ticked))
        report_->addItem(QString::fromStdString(line));
}

void MainDialog::showAbout() {
    AboutDialog about(this);
    about.exec();
}

// The base class handles the show first. The ticks are then set again on every show, not only the
// first, so a model installed since the last show is picked up.
void MainDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    tickInstalledModels();
}

// Only installed models get setChecked(true). A box the user ticked by hand for a model that is
// not installed stays ticked, and nothing is ever unticked here.
void MainDialog::tickInstalledModels() {
    // Installed models are ticked; the others keep what the user chose.
    const auto installed = footprint::installedModels();
    for (size_t model = 0; model < installed.size(); ++model)
        if (installed[model])
            modelBoxes_[model]->setChecked(true);
}

} // namespace lumitra::qbxcheck
