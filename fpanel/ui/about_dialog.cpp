/*
 * Builds the About box on dialog units. The template sets up a 217 by 55 unit dialog in the
 * 8-point font, and every control but the icon is placed by unit coordinates. OK is the default
 * button and accepts the dialog.
 */
#include "about_dialog.h"

#include "artwork.h"
#include "lumitra/fpanel/panel_ids.h"

#include "lumitra/platform/qt/dialog_template.h"

#include <QLabel>
#include <QPushButton>

namespace lumitra::fpanel {

namespace {
QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
} // namespace

// Laid out on the dialog-unit grid of the panel's 8-point face, as the other
// programs' About boxes are.
AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    namespace qt = platform::qt;
    setWindowTitle(fromUtf8(text::kAboutTitle));
    setWindowIcon(artwork::programIcon());
    qt::applyTemplate(this, qt::DialogFont::MsSansSerif8, 217, 55);
    const qt::DialogUnits units(qt::DialogFont::MsSansSerif8);
    auto* icon = new QLabel(this);
    icon->setPixmap(artwork::programIcon().pixmap(32, 32));
    // The icon's position is in dialog units, but its size is fixed at 32 pixels, the size of its
    // pixmap.
    icon->setGeometry(units.x(11), units.y(14), 32, 32);
    qt::placeAt(new QLabel(fromUtf8(text::kAboutProgramLine), this), units, 40, 10, 132, 8);
    qt::placeAt(new QLabel(fromUtf8(text::kAboutMakerLine), this), units, 40, 25, 132, 8);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    qt::placeAt(ok, units, 178, 7, 32, 14);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace lumitra::fpanel
