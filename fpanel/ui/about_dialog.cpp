#include "about_dialog.h"

#include "artwork.h"
#include "lumitra/fpanel/panel_ids.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

namespace lumitra::fpanel {

namespace {
QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
} // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(fromUtf8(text::kAboutTitle));
    setWindowIcon(artwork::programIcon());
    auto* icon = new QLabel(this);
    icon->setPixmap(artwork::programIcon().pixmap(32, 32));
    auto* programLine = new QLabel(fromUtf8(text::kAboutProgramLine), this);
    auto* makerLine = new QLabel(fromUtf8(text::kAboutMakerLine), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(programLine, 0, 1);
    layout->addWidget(makerLine, 1, 1);
    layout->addWidget(buttons, 0, 2, 2, 1, Qt::AlignTop);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace lumitra::fpanel
