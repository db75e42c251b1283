/*
 * Builds the multiple-number page and moves its values between the controls and the session's
 * working settings. createControls lays out the service choice, two columns of number edits with
 * ring-type lists and the telephone row. fill() reads the configuration and calls showSettings(),
 * which disables every control when there is no record and otherwise loads them. collect() writes
 * the entries back into the working settings. layoutWhenShown() adapts sizes, texts and visibility
 * to the page variant and to whether the line is a 하나로통신 line.
 */
#include "page1_multiple_numbers.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "controls.h"
#include "control_ids.h"
#include "lumitra/devicelink/trace.h"
#include "lumitra/sqbxdset/ring_type_lists.h"
#include "lumitra/sqbxdset/string_table.h"
#include "page_header.h"
#include "session.h"

namespace lumitra::sqbxdset {

namespace {

// Every ring-type list starts with these five items; addZeroItems may put "0" in front of them.
const QStringList kRingTypeItems{"1", "2", "3", "4", "5"};
const QString kZeroItem = QStringLiteral("0");
// A list with fewer than six items has not yet received its "0". Inserting it grows five items to
// six, so a second showSettings call does not insert "0" again.
constexpr int kListsWithZeroItem = 6;

// Converts an int index to size_t for std::array subscripts.
size_t at(int index) { return static_cast<size_t>(index); }

// The two columns of numbers, in dialog units.
constexpr int kColumnLeft[] = {7, 145};
constexpr int kColumnWidth = 128;
constexpr int kEditOffset = 18;  // the edits start right of "[n]"
constexpr int kEditWidth = 64;
constexpr int kListOffset = 86; // "링타입" in the column heading starts here
constexpr int kListWidth = 30;
// Row r of the numbers starts at 116 + 15*r dialog units: row 0 at 116, row 1 at 131, row 2 at
// 146.
constexpr int kFirstRowTop = 116;
constexpr int kRowPitch = 15;

}  // namespace

NumberPage::NumberPage(Session& session, QWidget* parent) : SheetPage(kNumberPageTitle, parent), session_(session) {}

// The page in dialog units: the service choice under the header, the two
// columns of numbers side by side, each with its headings over it and every
// edit right of its "[n]", and the telephone number at the foot.
void NumberPage::createControls() {
    // Order of creation: header, service choice, both number columns and then the telephone row.
    placePageHeader(QStringLiteral("Lumitra ISDN 단말기의 복수번호 설정란입니다."),
                    QStringLiteral("복수번호 가입자께서는 해당란에 번호를 입력하십시오."), this);
    makeServiceChoice();
    makeNumberColumn(0);
    makeNumberColumn(1);
    makeTelephoneRow();
}

void NumberPage::makeServiceChoice() {
    const auto& units = dialogUnits();
    serviceOn_ = makeRadio(control::kServiceOn, QStringLiteral("복수번호서비스 사용함"), this);
    serviceOff_ = makeRadio(control::kServiceOff, QStringLiteral("복수번호 서비스 사용하지 않음"), this);
    bothPorts_ = makeRadio(control::kBothPorts, QStringLiteral("전화포트1, 전화포트2 모두 사용함"), this);
    port1Only_ = makeRadio(control::kPort1Only, QStringLiteral("전화포트1 만 사용함"), this);
    // Service on at the left; service off at the right with the port use
    // under it, indented.
    platform::qt::placeAt(serviceOn_, units, kColumnLeft[0], 40, 110, 10);
    // Both service radios sit on row 40; the port-use radios under the service-off radio are
    // indented 6 units from it.
    platform::qt::placeAt(serviceOff_, units, 122, 40, 151, 10);
    platform::qt::placeAt(bothPorts_, units, 128, 52, 145, 10);
    platform::qt::placeAt(port1Only_, units, 128, 64, 145, 10);
    // Two separate button groups make each pair exclusive on its own, so one service radio and one
    // port-use radio can be checked at the same time.
    auto* service = new QButtonGroup(this);
    service->addButton(serviceOn_);
    service->addButton(serviceOff_);
    auto* portUse = new QButtonGroup(this);
    portUse->addButton(bothPorts_);
    portUse->addButton(port1Only_);
    // clicked is emitted only by user action, not by setChecked, so showSettings calls
    // setServiceControls itself.
    connect(serviceOn_, &QRadioButton::clicked, this, [this] { setServiceControls(true); });
    connect(serviceOff_, &QRadioButton::clicked, this, [this] { setServiceControls(false); });
}

void NumberPage::makeNumberColumn(int port) {
    const int pcIds[] = {control::kPcFirstColumn, control::kPcSecondColumn};
    const int pcLabelIds[] = {control::kPcLabel1, control::kPcLabel2};
    const int headingIds[] = {control::kPort1Heading, control::kPort2Heading};
    const int columnHeadingIds[] = {control::kColumnHeading1, control::kColumnHeading2};
    const QString headings[] = {QStringLiteral("                전 화 포 트 1"),
                                QStringLiteral("                전 화 포 트 2")};

    const auto& units = dialogUnits();
    const size_t p = at(port);
    const int left = kColumnLeft[p];
    pcColumns_[p] = makeRadio(pcIds[p], QString(), this);
    platform::qt::placeAt(pcColumns_[p], units, left, 80, 10, 10);
    pcLabels_[p] = makeLabel(pcLabelIds[p], QStringLiteral("PC"), this);
    platform::qt::placeAt(pcLabels_[p], units, left + 12, 81, 20, 8);
    portHeadings_[p] = makeLabel(headingIds[p], headings[p], this);
    platform::qt::placeAt(portHeadings_[p], units, left, 92, kColumnWidth, 9);
    // "복수번호" starts over the edits and "링타입" over the lists: the
    // heading's spaces are as wide as the gap between the two.
    columnHeadings_[p] = makeLabel(columnHeadingIds[p], QStringLiteral("복수번호         링타입"), this);
    platform::qt::placeAt(columnHeadings_[p], units, left + kEditOffset, 104, kColumnWidth - kEditOffset, 9);
    for (int row = 0; row < kNumbersPerPort; ++row) {
        // Numbers are stored port by port: the edit for port 1, row 0 has index kNumbersPerPort.
        const size_t n = at(port * kNumbersPerPort + row);
        const int top = kFirstRowTop + kRowPitch * row;
        platform::qt::placeAt(makeLabel(kNoId, QStringLiteral("[%1]").arg(row + 1), this), units, left, top + 2,
                              kEditOffset - 2, 9);
        // Entry is limited to kMaxNumberDigits characters, and collect trims to the same length.
        numbers_[n] = makeEdit(control::kNumberEdits[n], static_cast<int>(kMaxNumberDigits), this);
        platform::qt::placeAt(numbers_[n], units, left + kEditOffset, top, kEditWidth, 13);
        ringTypes_[n] = makeList(control::kRingTypeLists[n], kRingTypeItems, this);
        platform::qt::placeAt(ringTypes_[n], units, left + kListOffset, top, kListWidth, 13);
    }
    // The PC group is created only while building port 1, when both PC radios exist, so column 0
    // must be built first.
    if (port == 1) {
        auto* pc = new QButtonGroup(this);
        pc->addButton(pcColumns_[0]);
        pc->addButton(pcColumns_[1]);
    }
}

void NumberPage::makeTelephoneRow() {
    const auto& units = dialogUnits();
    telephoneLabel_ = makeLabel(control::kTelephoneLabel, QStringLiteral("전 화 번 호"), this);
    platform::qt::placeAt(telephoneLabel_, units, kColumnLeft[0], 182, 48, 9);
    telephone_ = makeEdit(control::kTelephoneEdit, static_cast<int>(kMaxNumberDigits), this);
    platform::qt::placeAt(telephone_, units, kColumnLeft[0] + 52, 180, kEditWidth + 10, 13);
}

QList<QWidget*> NumberPage::allControls() const {
    // The "[n]" row labels are not kept in members, so they are left out of this list and are
    // never disabled.
    QList<QWidget*> controls{serviceOn_, serviceOff_, bothPorts_, port1Only_, telephoneLabel_, telephone_};
    for (size_t n = 0; n < numbers_.size(); ++n) controls << numbers_[n] << ringTypes_[n];
    for (size_t p = 0; p < 2; ++p) controls << portHeadings_[p] << columnHeadings_[p] << pcColumns_[p] << pcLabels_[p];
    return controls;
}

void NumberPage::initialise() { fill(); }

void NumberPage::fill() {
    session_.readOnFirstFill();
    showSettings();
}

// With the service on, the numbers, ring types, PC radios and telephone edit are enabled and the
// port-use radios are disabled; with the service off it is the other way round.
void NumberPage::setServiceControls(bool serviceOn) {
    for (size_t n = 0; n < numbers_.size(); ++n) {
        numbers_[n]->setEnabled(serviceOn);
        ringTypes_[n]->setEnabled(serviceOn);
    }
    enableAll({pcColumns_[0], pcColumns_[1], telephone_}, serviceOn);
    enableAll({bothPorts_, port1Only_}, !serviceOn);
}

void NumberPage::addZeroItems() {
    for (int n = 0; n < kNumbersPerPort; ++n) {
        QComboBox* list = ringTypes_[at(n)];
        // Only list indices below kNumbersPerPort whose variant calls for a zero item receive "0",
        // inserted at position 0.
        if (hasZeroItem(session_.state.variant, n) && list->count() < kListsWithZeroItem) list->insertItem(0, kZeroItem);
    }
}

void NumberPage::showSettings() {
    const ConfigState& state = session_.state;
    // With no record or no settings, every listed control is disabled and the no-record message is
    // shown.
    if (!state.recordLoaded || !state.settings) {
        for (QWidget* widget : allControls()) widget->setEnabled(false);
        devicelink::trace("cannot get valid response\n");
        showMessage(this, text::kNoRecord);
        return;
    }
    for (QWidget* widget : allControls()) widget->setEnabled(true);

    const WorkingSettings& settings = *state.settings;
    (settings.portUse == PortUse::Port1Only ? port1Only_ : bothPorts_)->setChecked(true);
    for (int n = 0; n < kSubscriberNumberCount; ++n)
        numbers_[at(n)]->setText(QString::fromStdString(settings.subscriberNumbers[at(n)]));
    telephone_->setText(QString::fromStdString(settings.telephoneNumber));
    // The "0" items are inserted before the current indices are set, so each list position refers
    // to the list's final contents.
    addZeroItems();
    for (int n = 0; n < kSubscriberNumberCount; ++n)
        ringTypes_[at(n)]->setCurrentIndex(ringTypeListPosition(state.variant, n, settings.ringTypes[at(n)]));
    // PcColumn::Second checks the second column's radio; every other value checks the first.
    pcColumns_[settings.pcColumn == PcColumn::Second ? 1 : 0]->setChecked(true);

    (settings.multipleNumberService ? serviceOn_ : serviceOff_)->setChecked(true);
    // Applies the enabling that a user click would otherwise trigger.
    setServiceControls(settings.multipleNumberService);
}

void NumberPage::collect() {
    ConfigState& state = session_.state;
    // Without working settings nothing is collected.
    if (!state.settings) return;
    WorkingSettings& settings = *state.settings;
    // With the service off, only the flag and the port use are stored, and the numbers, ring types
    // and telephone number keep their earlier values.
    if (!serviceOn_->isChecked()) {
        settings.multipleNumberService = false;
        if (bothPorts_->isChecked()) settings.portUse = PortUse::BothPorts;
        if (port1Only_->isChecked()) settings.portUse = PortUse::Port1Only;
        return;
    }
    for (int n = 0; n < kSubscriberNumberCount; ++n) {
        settings.subscriberNumbers[at(n)] = numbers_[at(n)]->text().left(int(kMaxNumberDigits)).toStdString();
        settings.ringTypes[at(n)] = ringTypeOfListPosition(state.variant, n, ringTypes_[at(n)]->currentIndex());
    }
    settings.telephoneNumber = telephone_->text().left(int(kMaxNumberDigits)).toStdString();
    // The PC column is taken only when the switch type, already collected from page 2, is the
    // 하나로통신 one.
    if (settings.switchType == kHanaroSwitchType) {
        if (pcColumns_[0]->isChecked()) settings.pcColumn = PcColumn::First;
        if (pcColumns_[1]->isChecked()) settings.pcColumn = PcColumn::Second;
    }
    // The flag can only be kept or cleared here: it stays set only if it was already set and the
    // variant is Qbx330dx.
    settings.qbx330dxFlag = settings.qbx330dxFlag && state.variant == PageVariant::Qbx330dx;
    settings.multipleNumberService = true;
}

void NumberPage::layoutWhenShown() {
    const PageVariant variant = session_.state.variant;
    if (variant == PageVariant::Qbx150d) {
        // The QBX150D has no ring types.
        for (size_t n = 0; n < numbers_.size(); ++n) {
            // These sizes are in pixels, not dialog units, and the ring-type lists are hidden for
            // this variant.
            numbers_[n]->setFixedSize(130, 20);
            ringTypes_[n]->hide();
        }
        for (QLabel* heading : columnHeadings_) heading->setFixedSize(70, 15);
    }
    if (variant == PageVariant::Qp9000dlx) {
        // The first column is the handset's, the second the phone port's.
        portHeadings_[1]->setText(stringText(text::kQp9000PhonePortHeading));
        portHeadings_[0]->setText(stringText(text::kQp9000HandsetHeading));
        bothPorts_->setText(stringText(text::kQp9000PhonePortUsed));
        port1Only_->setText(stringText(text::kQp9000PhonePortUnused));
    }
    const bool hanaro = session_.state.isHanaroLine();
    // A 하나로통신 line shows the PC radios and their labels and hides the telephone row; any other
    // line does the reverse.
    showAll({pcColumns_[0], pcColumns_[1], pcLabels_[0], pcLabels_[1]}, hanaro);
    showAll({telephoneLabel_, telephone_}, !hanaro);
}

}  // namespace lumitra::sqbxdset
