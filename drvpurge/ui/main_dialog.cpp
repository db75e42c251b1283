/*
 * Builds and runs the remover's main dialog. Construction lays out the template's controls and
 * fills row-indexed arrays of radio buttons and markers. Each show asks the footprint probes which
 * models are installed, reveals their markers and selects the first. The run button's accept
 * removes the selected model and may then request a restart. In silent mode, the first mouse
 * movement over bare dialog area runs the silent removal and rejects the dialog.
 */
#include "main_dialog.h"

#include "about_dialog.h"
#include "artwork.h"
#include "control_ids.h"

#include "lumitra/drvpurge/removal.h"
#include "lumitra/facts/windows.h"
#include "lumitra/footprint/probes.h"
#include "lumitra/platform/process.h"
#include "lumitra/platform/qt/dialog_template.h"
#include "lumitra/platform/qt/messagebox.h"
#include "lumitra/platform/qt/window.h"
#include "lumitra/platform/windows.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace lumitra::drvpurge {

namespace qt = lumitra::platform::qt;

namespace {

constexpr int kTemplateWidth = 269;
constexpr int kTemplateHeight = 219;
// The message boxes' caption: the program's name.
const QString kMessageCaption = QString::fromUtf8(facts::kRemoverMessageCaption.data(),
                                                  static_cast<qsizetype>(facts::kRemoverMessageCaption.size()));

// Indexed by row, not by model index: row 1 is the QBX150D, matching kRows' modelIndex 4.
const QString kRadioTexts[] = {
    QStringLiteral("QBX310D ISDN NT + TA"),          QStringLiteral("Lumitra QBX150D ISDN NT + TA"),
    QStringLiteral("Lumitra QBX320D ISDN NT + TA"),  QStringLiteral("Lumitra QBX330DX ISDN NT + TA"),
    QStringLiteral("Lumitra QP9000DLX ISDN NT + TA"),
};

QString fromUtf8(std::string_view text) {
    // A string_view need not end in a null character, so the size is passed explicitly.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The row of a model index.
size_t rowOfIndex(int index) {
    for (size_t row = 0; row < std::size(control::kRows); ++row)
        if (control::kRows[row].modelIndex == index)
            return row;
    return 0;
}

} // namespace

QString MainDialog::title() {
    return fromUtf8(facts::kRemoverTitle);
}

MainDialog::MainDialog(bool silent, QWidget* parent) : QDialog(parent), silent_(silent) {
    setWindowTitle(title());
    setWindowIcon(programIcon());
    qt::applyTemplate(this, qt::DialogFont::GulimChe9, kTemplateWidth, kTemplateHeight);
    // Silent mode starts on the first movement over the dialog itself.
    setMouseTracking(true);
    createControls();

    auto* about = new QAction(QStringLiteral("&About drvpurge..."), this);
    connect(about, &QAction::triggered, this, [this] { showAbout(); });
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // About is reachable from the context menu and as system menu command kAboutCommand; the
    // handler returns false for every other id.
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
    auto* explanation1 = new QLabel(QStringLiteral("시스템의 Lumitra ISDN 레지스트리 정보와"), this);
    qt::placeAt(explanation1, units, 88, 14, 174, 9);
    auto* explanation2 = new QLabel(QStringLiteral("드라이버 파일들을 모두 지웁니다."), this);
    qt::placeAt(explanation2, units, 88, 26, 174, 9);

    for (size_t row = 0; row < std::size(control::kRows); ++row) {
        // Rows are 16 units apart starting at 54, so row 4 sits at 118, above the legend at 134.
        // The marker is one unit below the row top and the radio one unit above.
        const int top = 54 + 16 * static_cast<int>(row);
        auto* marker = new QLabel(this);
        marker->setPixmap(markerBitmap());
        qt::setControlId(marker, control::kRows[row].marker);
        qt::placeAt(marker, units, 12, top + 1, 5, 6);
        marker->hide();
        auto* radio = new QRadioButton(kRadioTexts[row], this);
        qt::setControlId(radio, control::kRows[row].radio);
        qt::placeAt(radio, units, 22, top - 1, 172, 10);
        const int index = control::kRows[row].modelIndex;
        // A click stores the row's model index, not its row, so selected_ holds a model index like
        // the one detection sets.
        connect(radio, &QRadioButton::clicked, this, [this, index] { selected_ = index; });
        markers_[row] = marker;
        radios_[row] = radio;
    }

    auto* legendMarker = new QLabel(this);
    legendMarker->setPixmap(markerBitmap());
    qt::setControlId(legendMarker, control::kLegendMarker);
    qt::placeAt(legendMarker, units, 12, 136, 5, 6);
    auto* legend = new QLabel(QStringLiteral("표시는 현재 설치되어 있는 드라이브를 나타냅니다."), this);
    qt::placeAt(legend, units, 22, 134, 240, 9);

    auto* run = new QPushButton(QStringLiteral("실  행"), this);
    run->setDefault(true);
    qt::setControlId(run, control::kRun);
    qt::placeAt(run, units, 204, 54, 58, 14);
    connect(run, &QPushButton::clicked, this, &MainDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("취  소"), this);
    qt::setControlId(cancel, control::kCancel);
    qt::placeAt(cancel, units, 204, 73, 58, 14);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* frame = new QGroupBox(this);
    qt::placeAt(frame, units, 7, 152, 255, 60);
    auto* version = new QLabel(QStringLiteral("Lumitra ISDN 드라이버 제거 Version 2.0"), frame);
    qt::placeAt(version, units, 8, 14, 240, 9);
    auto* contact = new QLabel(QStringLiteral("(주)Lumitra 고객지원"), frame);
    qt::placeAt(contact, units, 8, 30, 240, 9);
}

void MainDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Detection runs on each show, after the base handler.
    detectInstalledModels();
}

void MainDialog::detectInstalledModels() {
    // The port drivers are looked for in the footprint table's order; the
    // first installed model becomes the selection.
    const auto installed = footprint::installedModels();
    bool first = true;
    for (size_t model = 0; model < installed.size(); ++model) {
        if (!installed[model])
            continue;
        // installed follows the footprint table's order. The position becomes the dialog's model
        // index and then its row. With QBX320D and QBX330DX both installed, QBX320D comes first in
        // the table and is selected.
        const int index = indexOfModel(static_cast<footprint::DriverModel>(model));
        const size_t row = rowOfIndex(index);
        markers_[row]->show();
        if (first) {
            radios_[row]->setChecked(true);
            selected_ = index;
            first = false;
        }
    }
}

void MainDialog::accept() {
    // selected_ is turned back into a model for the removal. Messages get an OK box and questions
    // a Yes/No box. The returned flag is kept as restartWanted_.
    restartWanted_ = removeInteractively(
        modelOfIndex(selected_), [this](int id) { showMessage(id); }, [this](int id) { return askQuestion(id); });
    QDialog::accept();
    // The base accept closes the dialog before any restart is requested.
    if (restartWanted_)
        platform::requestRestart(kRestartFlags);
}

void MainDialog::mouseMoveEvent(QMouseEvent* event) {
    // Only the dialog's own client area counts: a movement over a control
    // belongs to the control.
    const bool overDialog = childAt(event->position().toPoint()) == nullptr;
    if (silent_ && !silentRunStarted_ && overDialog) {
        // Set first: a movement dispatched while one of the removal's boxes
        // is open must not start it again.
        silentRunStarted_ = true;
        removeSilently([this](int id) { showMessage(id); });
        // The silent removal gets no question callback. reject closes with a Rejected result and
        // bypasses accept, so no restart is requested.
        reject();
    }
    // The base handler runs for every movement, whether or not the removal started.
    QDialog::mouseMoveEvent(event);
}

void MainDialog::showMessage(int id) {
    qt::messageBox(this, fromUtf8(messageText(id)), kMessageCaption,
                   {qt::MessageButtons::Ok, qt::MessageIcon::Exclamation});
}

bool MainDialog::askQuestion(int id) {
    return qt::messageBox(this, fromUtf8(messageText(id)), kMessageCaption,
                          {qt::MessageButtons::YesNo, qt::MessageIcon::Question}) == platform::kIdYes;
}

void MainDialog::showAbout() {
    AboutDialog about(this);
    // exec is modal and returns only when the About dialog closes.
    about.exec();
}

} // namespace lumitra::drvpurge
