#include "page3_product_info.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "artwork.h"
#include "controls.h"
#include "control_ids.h"
#include "lumitra/platform/qt/window.h"
#include "lumitra/sqbxdset/string_table.h"
#include "picture_frame.h"
#include "session.h"

namespace lumitra::sqbxdset {

namespace {

const QString kProgramNote = QStringLiteral(
    "sqbxdset 버전 2.0\n"
    "Lumitra ISDN 단말기 설정 프로그램\n"
    "문의: Lumitra 고객지원실");

int versionStringOf(PageVariant variant) {
    switch (variant) {
        case PageVariant::Qbx150d: return text::kVersionQbx150d;
        case PageVariant::Qp9000dlx: return text::kVersionQp9000dlx;
        case PageVariant::Qbx330dx: return text::kVersionQbx330dx;
        case PageVariant::Standard: break;
    }
    return text::kVersionQbx320d;
}

QLabel* makeDescription(int id, QWidget* parent) {
    QLabel* label = makeLabel(id, QString(), parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

ProductInfoPage::ProductInfoPage(Session& session, QWidget* parent)
    : SheetPage(kProductInfoPageTitle, parent), session_(session) {}

void ProductInfoPage::createControls() {
    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    auto* headerPictureLabel = new QLabel(this);
    headerPictureLabel->setPixmap(headerPicture());
    head->addWidget(headerPictureLabel, 0, Qt::AlignTop);
    head->addWidget(makeLabel(kNoId, kProgramNote, this), 1);
    layout->addLayout(head);

    maker_ = makeDescription(control::kMakerText, this);
    layout->addWidget(maker_);
    auto* middle = new QHBoxLayout;
    picture_ = new PictureFrame(this);
    tagControl(picture_, control::kPictureFrame);
    platform::qt::setControlKind(picture_, "image");
    middle->addWidget(picture_);
    auto* texts = new QVBoxLayout;
    product_ = makeDescription(control::kProductText, this);
    services_ = makeDescription(control::kServicesText, this);
    texts->addWidget(product_);
    texts->addWidget(services_);
    texts->addStretch(1);
    middle->addLayout(texts, 1);
    layout->addLayout(middle);
    modelVersion_ = makeLabel(control::kModelVersion, QString(), this);
    layout->addWidget(modelVersion_);
    layout->addStretch(1);
}

void ProductInfoPage::layoutWhenShown() {
    const ConfigState& state = session_.state;
    const bool hanaroTexts = state.variant != PageVariant::Qp9000dlx && state.isHanaroLine();
    maker_->setText(stringText(hanaroTexts ? text::kMakerDescriptionHanaro : text::kMakerDescription));
    product_->setText(stringText(hanaroTexts ? text::kProductDescriptionHanaro : text::kProductDescription));
    services_->setText(stringText(hanaroTexts ? text::kServicesDescriptionHanaro : text::kServicesDescription));
    picture_->setPicture(terminalPicture(state.variant));
    modelVersion_->setText(stringText(versionStringOf(state.variant)));
}

}  // namespace lumitra::sqbxdset
