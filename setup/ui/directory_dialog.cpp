/*
 * Builds the directory dialog in Helv8 dialog units. The edit is hidden and disabled, so the text
 * it checks is always the default set by the constructor. accept() checks that text, asks before
 * reusing a directory that already exists, and makes the directory. It returns early, leaving the
 * dialog open, when the check fails or the user declines. reject() shows the aborted message
 * before closing.
 */
#include "directory_dialog.h"

#include "artwork.h"
#include "control_ids.h"
#include "texts.h"

#include "lumitra/facts/windows.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/process.h"
#include "lumitra/platform/qt/dialog_template.h"
#include "lumitra/platform/qt/messagebox.h"
#include "lumitra/platform/windows.h"
#include "lumitra/platform/qt/window.h"
#include "lumitra/setup/installation.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <sys/stat.h>

namespace lumitra::setup {

namespace {

namespace qt = platform::qt;

// This is the template size in dialog units, which applyTemplate converts to pixels for the Helv8
// font.
constexpr int kTemplateWidth = 199;
constexpr int kTemplateHeight = 85;
// The dialog sits this many pixels above the screen's centre.
constexpr int kAboveCentre = 50;

} // namespace

DirectoryDialog::DirectoryDialog(const platform::Environment& environment, QWidget* parent)
    : QDialog(parent), environment_(environment), edit_(new QLineEdit(this)) {
    setWindowTitle(text::q(facts::kSetupTitle));
    qt::applyTemplate(this, qt::DialogFont::Helv8, kTemplateWidth, kTemplateHeight);
    qt::DialogUnits units(qt::DialogFont::Helv8);

    auto* picture = new QPushButton(this);
    picture->setIcon(QPixmap::fromImage(iconPicture()));
    picture->setIconSize(QSize(kIconSize, kIconSize));
    picture->setFlat(true);
    picture->setFocusPolicy(Qt::NoFocus);
    // Sized to its picture.
    picture->setGeometry(units.x(12), units.y(10), kIconSize, kIconSize);
    qt::setControlId(picture, control::kPicture);
    qt::setControlKind(picture, "image");

    auto* welcome = new QLabel(text::q(text::kWelcome), this);
    welcome->setWordWrap(true);
    qt::placeAt(welcome, units, 48, 12, 140, 20);

    auto* label = new QLabel(text::q(text::kDirectoryLabel), this);
    qt::placeAt(label, units, 12, 42, 50, 8);
    label->hide();

    qt::placeAt(edit_, units, 62, 40, 126, 12);
    edit_->setMaxLength(kInstallDirectoryLimit);
    // Because the edit is disabled and hidden, it keeps the default text set at the end of the
    // constructor, and accept() checks that text.
    edit_->setEnabled(false);
    edit_->hide();
    qt::setControlId(edit_, control::kInstallDirectory);

    auto* start = new QPushButton(text::q(text::kStart), this);
    qt::placeAt(start, units, 40, 62, 50, 14);
    start->setDefault(true);
    qt::setControlId(start, control::kConfirm);
    connect(start, &QPushButton::clicked, this, &DirectoryDialog::accept);

    auto* quit = new QPushButton(text::q(text::kQuit), this);
    qt::placeAt(quit, units, 110, 62, 50, 14);
    qt::setControlId(quit, control::kCancel);
    connect(quit, &QPushButton::clicked, this, &DirectoryDialog::reject);

    // This is filled before exec, so installDirectory() returns the default even after a cancel.
    // runInstaller reads it either way.
    installDirectory_ = std::string(kDefaultInstallDirectory);
    edit_->setText(text::q(kDefaultInstallDirectory));
    edit_->selectAll();
}

void DirectoryDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QSize screenSize = screen->size();
        QSize window = frameGeometry().size();
        // The dialog is centred on the primary screen and then raised by kAboveCentre. For
        // example, a 300 x 150 frame on a 640 x 480 screen lands at 170, 115. Without a primary
        // screen it stays where Qt put it.
        move((screenSize.width() - window.width()) / 2, (screenSize.height() - window.height()) / 2 - kAboveCentre);
    }
}

void DirectoryDialog::accept() {
    QByteArray typed = edit_->text().toUtf8();
    // The edit's UTF-8 bytes go to the check unchanged. When the check refuses them, the dialog
    // beeps and stays open.
    auto directory = checkInstallDirectory(std::string_view(typed.constData(), static_cast<size_t>(typed.size())));
    if (!directory) {
        platform::debugOutput("setup: beep\n");
        QApplication::beep();
        return;
    }
    installDirectory_ = *directory;
    // The edit is updated to show the checked form, which may differ from the typed text.
    edit_->setText(text::q(installDirectory_));

    auto resolved = environment_.resolve(installDirectory_);
    std::error_code error;
    // The error_code overload keeps exists() from throwing, and an error counts as absent. A
    // directory that does not resolve skips both the question and mkdir.
    if (resolved && std::filesystem::exists(*resolved, error)) {
        QString question = text::q(text::kInUse);
        question.replace(QStringLiteral("%s"), text::q(installDirectory_));
        int answer = qt::messageBox(this, question, text::q(facts::kSetupMessageTitle),
                                    {qt::MessageButtons::OkCancel, qt::MessageIcon::None});
        // Any answer other than OK leaves the dialog open without making the directory.
        if (answer != platform::kIdOk)
            return;
    }
    // One level; an existing directory is fine, and a directory that cannot
    // be made shows when its first file cannot be copied.
    if (resolved)
        ::mkdir(resolved->c_str(), 0755);
    QDialog::accept();
}

void DirectoryDialog::reject() {
    // The message is shown while this dialog is still up, whether the cancel came from the button
    // or from Escape.
    qt::messageBox(this, text::q(text::kAborted), text::q(facts::kSetupMessageTitle));
    QDialog::reject();
}

} // namespace lumitra::setup
