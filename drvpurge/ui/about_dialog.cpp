/*
 * Builds the About dialog on a 217 by 55 template in GulimChe9 dialog units, with the program icon
 * beside two text lines and a default OK button that closes the dialog through accept.
 */
#include "about_dialog.h"

#include "artwork.h"
#include "control_ids.h"

#include "lumitra/platform/qt/dialog_template.h"
#include "lumitra/platform/qt/window.h"

#include <QLabel>
#include <QPushButton>

namespace lumitra::drvpurge {

namespace qt = lumitra::platform::qt;

QString AboutDialog::title() {
    return QStringLiteral("Lumitra ISDN 레지스트리 제거정보");
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(title());
    qt::applyTemplate(this, qt::DialogFont::GulimChe9, 217, 55);
    const qt::DialogUnits units(qt::DialogFont::GulimChe9);
    auto* icon = new QLabel(this);
    icon->setPixmap(programIcon().pixmap(32, 32));
    // Positions below are in the same dialog units as the template, given as left, top, width and
    // height.
    qt::placeAt(icon, units, 11, 17, 21, 20);
    auto* version = new QLabel(QStringLiteral("drvpurge Version 2.0"), this);
    // A static text's id is -1 in 16 bits, as the message boxes' text.
    qt::setControlId(version, 0xFFFF);
    qt::placeAt(version, units, 40, 10, 119, 8);
    auto* maker = new QLabel(QStringLiteral("Copyright (C) Lumitra"), this);
    qt::placeAt(maker, units, 40, 25, 119, 8);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    // The OK button carries control::kAboutOk so that scripts and tests can address it by number.
    qt::setControlId(ok, control::kAboutOk);
    qt::placeAt(ok, units, 178, 7, 32, 14);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace lumitra::drvpurge
