#include "about_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "artwork.h"
#include "controls.h"
#include "control_ids.h"

namespace lumitra::sqbxdset {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About sqbxdset"));
    auto* layout = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(programIcon().pixmap(32, 32));
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(makeLabel(kNoId, QStringLiteral("sqbxdset Version 2.0"), this));
    texts->addWidget(makeLabel(kNoId, QStringLiteral("Lumitra ISDN 단말기 설정 프로그램 - Lumitra"), this));
    layout->addLayout(texts, 1);
    QPushButton* ok = makeButton(control::kOk, QStringLiteral("OK"), this);
    ok->setDefault(true);
    layout->addWidget(ok, 0, Qt::AlignTop);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace lumitra::sqbxdset
