#include "page_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "artwork.h"
#include "controls.h"

namespace lumitra::sqbxdset {

QWidget* makePageHeader(const QString& firstLine, const QString& secondLine, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* picture = new QLabel(header);
    picture->setPixmap(headerPicture());
    layout->addWidget(picture, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->addWidget(makeLabel(kNoId, firstLine, header));
    lines->addWidget(makeLabel(kNoId, secondLine, header));
    layout->addLayout(lines, 1);
    return header;
}

}  // namespace lumitra::sqbxdset
