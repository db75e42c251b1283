/*
 * Builds the About box as one horizontal row: the main icon at 32 pixels, the version line, and a
 * default OK button that accepts the dialog. Font and icon come from the notifier's shared look.
 */
#include "about_dialog.h"

#include "dialog_look.h"
#include "resource_ids.h"

#include "lumitra/platform/qt/window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumitra::sqbxview {

namespace {

const QString kVersionLine = QStringLiteral("sqbxview Version 0.99");
constexpr int kIconPixels = 32;

} // namespace

const QString& AboutDialog::title() {
    // Built on the first call and shared after that, so the window title and any caller see the
    // same string.
    static const QString text = QStringLiteral("sqbxview 정보");
    return text;
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(title());
    setWindowIcon(mainIcon());
    setFont(dialogFont());
    // The filled background uses the palette's Window colour, so it follows whatever
    // applyDialogColours set.
    setAutoFillBackground(true);

    auto* icon = new QLabel(this);
    icon->setPixmap(mainIcon().pixmap(kIconPixels, kIconPixels));
    auto* version = new QLabel(kVersionLine, this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    lumitra::platform::qt::setControlId(ok, kAboutOkId);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    // Stretch 1 gives the spare width to the version label; OK stays pinned to the top of the row.
    top->addWidget(version, 1);
    top->addWidget(ok, 0, Qt::AlignTop);
    setLayout(top);
}

} // namespace lumitra::sqbxview
