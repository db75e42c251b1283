/*
 * Builds the product information page and refreshes its texts on every show. createControls places
 * the header picture with the program note, the maker, product and services labels, a picture
 * frame and a version label on the dialog-unit grid, all empty at first. layoutWhenShown then
 * reads the session's configuration state and chooses the Hanaro or plain description strings, the
 * terminal's picture and the model's version string. Because this runs on each show and not only
 * at creation, a change of variant or line between visits shows up the next time the tab appears.
 */
#include "page3_product_info.h"

#include <QLabel>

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

// Maps the page variant to its version string id; Standard, and any value the switch does not
// name, falls through to the QBX320D string.
int versionStringOf(PageVariant variant) {
    switch (variant) {
        case PageVariant::Qbx150d: return text::kVersionQbx150d;
        case PageVariant::Qp9000dlx: return text::kVersionQp9000dlx;
        case PageVariant::Qbx330dx: return text::kVersionQbx330dx;
        case PageVariant::Standard: break;
    }
    return text::kVersionQbx320d;
}

// The labels start empty because layoutWhenShown supplies their text; wrapping with top-left
// alignment lets a long description run down from the label's corner.
QLabel* makeDescription(int id, QWidget* parent) {
    QLabel* label = makeLabel(id, QString(), parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace

ProductInfoPage::ProductInfoPage(Session& session, QWidget* parent)
    : SheetPage(kProductInfoPageTitle, parent), session_(session) {}

// The page in dialog units: the header picture with the program's note, the
// maker's description, the terminal's picture with the product and service
// descriptions beside it, and the model's version line at the foot.
void ProductInfoPage::createControls() {
    const auto& units = dialogUnits();
    auto* headerPictureLabel = new QLabel(this);
    const QPixmap header = headerPicture();
    headerPictureLabel->setPixmap(header);
    // The picture keeps its own pixel size; only its top-left corner comes from dialog units.
    headerPictureLabel->setGeometry(units.x(7), units.y(7), header.width(), header.height());
    platform::qt::placeAt(makeLabel(kNoId, kProgramNote, this), units, 40, 7, 233, 27);

    maker_ = makeDescription(control::kMakerText, this);
    platform::qt::placeAt(maker_, units, 7, 36, 266, 32);
    // The frame's inside is the picture's size, so it is drawn unscaled.
    picture_ = new PictureFrame(this);
    tagControl(picture_, control::kPictureFrame);
    platform::qt::setControlKind(picture_, "image");
    platform::qt::placeAt(picture_, units, 7, 70, 161, 101);
    product_ = makeDescription(control::kProductText, this);
    platform::qt::placeAt(product_, units, 172, 70, 101, 50);
    services_ = makeDescription(control::kServicesText, this);
    platform::qt::placeAt(services_, units, 172, 122, 101, 49);
    modelVersion_ = makeLabel(control::kModelVersion, QString(), this);
    platform::qt::placeAt(modelVersion_, units, 7, 174, 266, 20);
}

void ProductInfoPage::layoutWhenShown() {
    const ConfigState& state = session_.state;
    // The QP9000DLX keeps the plain texts even on a Hanaro line; for example, a Standard variant
    // on a Hanaro line gets all three Hanaro descriptions.
    const bool hanaroTexts = state.variant != PageVariant::Qp9000dlx && state.isHanaroLine();
    maker_->setText(stringText(hanaroTexts ? text::kMakerDescriptionHanaro : text::kMakerDescription));
    product_->setText(stringText(hanaroTexts ? text::kProductDescriptionHanaro : text::kProductDescription));
    services_->setText(stringText(hanaroTexts ? text::kServicesDescriptionHanaro : text::kServicesDescription));
    picture_->setPicture(terminalPicture(state.variant));
    modelVersion_->setText(stringText(versionStringOf(state.variant)));
}

}  // namespace lumitra::sqbxdset
