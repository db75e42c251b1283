/*
 * Builds the About box on the shared dialog template: fixed dialog-unit geometry from dialogUnits,
 * the drawn program icon, two text labels and a default OK button that accepts the dialog.
 */
#include "about_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "artwork.h"
#include "controls.h"
#include "control_ids.h"
#include "sheet_page.h"

namespace lumitra::sqbxdset {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About sqbxdset"));
    platform::qt::applyTemplate(this, kDialogFont, 230, 55);
    const auto& units = dialogUnits();
    auto* icon = new QLabel(this);
    icon->setPixmap(programIcon().pixmap(32, 32));
    // The icon is positioned in dialog units but sized in pixels, 32 by 32, to match its pixmap.
    icon->setGeometry(units.x(11), units.y(10), 32, 32);
    platform::qt::placeAt(makeLabel(kNoId, QStringLiteral("sqbxdset Version 2.0"), this), units, 40, 10, 130, 9);
    platform::qt::placeAt(makeLabel(kNoId, QStringLiteral("Lumitra ISDN 단말기 설정 프로그램 - Lumitra"), this), units,
                          40, 25, 150, 9);
    QPushButton* ok = makeButton(control::kOk, QStringLiteral("OK"), this);
    ok->setDefault(true);
    platform::qt::placeAt(ok, units, 188, 7, 35, 14);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace lumitra::sqbxdset
