/*
 * Builds the modal About box, sized and placed in dialog units of its template font. It holds the
 * 32-pixel program icon, a four-line notice label and a default button that accepts and closes the
 * dialog.
 */
#include "about_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "artwork.h"
#include "lumitra/platform/qt/dialog_template.h"
#include "lumitra/platform/qt/window.h"

namespace lumitra::wload30d {

namespace qt = platform::qt;

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About wload30d"));
    // The template sets the font and a 230 by 66 unit size. The units object below is made from
    // the same font, so the control positions agree with that size.
    qt::applyTemplate(this, qt::DialogFont::GulimChe9, 230, 66);
    const qt::DialogUnits units(qt::DialogFont::GulimChe9);
    auto* icon = new QLabel(this);
    icon->setPixmap(programIcon().pixmap(32, 32));
    qt::placeAt(icon, units, 8, 8, 22, 22);
    auto* text = new QLabel(QStringLiteral("wload30d Version 1.0\n"
                                           "Lumitra ISDN 단말기 펌웨어 업그레이드\n"
                                           "Copyright (C) Lumitra. All rights reserved.\n"
                                           "http://www.lumitra.co.kr  support@lumitra.co.kr"),
                            this);
    qt::setControlId(text, 1000);
    qt::placeAt(text, units, 38, 8, 186, 36);
    auto* ok = new QPushButton(QStringLiteral("확인"), this);
    qt::setControlId(ok, 1);
    ok->setDefault(true);
    qt::placeAt(ok, units, 174, 46, 50, 14);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace lumitra::wload30d
