#include "page1_multiple_numbers.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls.h"
#include "control_ids.h"
#include "lumitra/devicelink/trace.h"
#include "lumitra/sqbxdset/ring_type_lists.h"
#include "lumitra/sqbxdset/string_table.h"
#include "page_header.h"
#include "session.h"

namespace lumitra::sqbxdset {

namespace {

const QStringList kRingTypeItems{"1", "2", "3", "4", "5"};
const QString kZeroItem = QStringLiteral("0");
constexpr int kListsWithZeroItem = 6;

size_t at(int index) { return static_cast<size_t>(index); }

}  // namespace

NumberPage::NumberPage(Session& session, QWidget* parent) : SheetPage(kNumberPageTitle, parent), session_(session) {}

void NumberPage::createControls() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makePageHeader(QStringLiteral("Lumitra ISDN 단말기의 복수번호 설정란입니다."),
                                     QStringLiteral("복수번호 가입자께서는 해당란에 번호를 입력하십시오."), this));
    layout->addWidget(makeServiceChoice());
    auto* columns = new QHBoxLayout;
    columns->addWidget(makeNumberColumn(0));
    columns->addWidget(makeNumberColumn(1));
    layout->addLayout(columns);
    layout->addWidget(makeTelephoneRow());
    layout->addStretch(1);
}

QWidget* NumberPage::makeServiceChoice() {
    auto* area = new QWidget(this);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    serviceOn_ = makeRadio(control::kServiceOn, QStringLiteral("복수번호서비스 사용함"), area);
    serviceOff_ = makeRadio(control::kServiceOff, QStringLiteral("복수번호 서비스 사용하지 않음"), area);
    bothPorts_ = makeRadio(control::kBothPorts, QStringLiteral("전화포트1, 전화포트2 모두 사용함"), area);
    port1Only_ = makeRadio(control::kPort1Only, QStringLiteral("전화포트1 만 사용함"), area);
    grid->addWidget(serviceOn_, 0, 0);
    grid->addWidget(serviceOff_, 0, 1);
    grid->addWidget(bothPorts_, 1, 1);
    grid->addWidget(port1Only_, 2, 1);
    auto* service = new QButtonGroup(this);
    service->addButton(serviceOn_);
    service->addButton(serviceOff_);
    auto* portUse = new QButtonGroup(this);
    portUse->addButton(bothPorts_);
    portUse->addButton(port1Only_);
    connect(serviceOn_, &QRadioButton::clicked, this, [this] { setServiceControls(true); });
    connect(serviceOff_, &QRadioButton::clicked, this, [this] { setServiceControls(false); });
    return area;
}

QWidget* NumberPage::makeNumberColumn(int port) {
    const int pcIds[] = {control::kPcFirstColumn, control::kPcSecondColumn};
    const int pcLabelIds[] = {control::kPcLabel1, control::kPcLabel2};
    const int headingIds[] = {control::kPort1Heading, control::kPort2Heading};
    const int columnHeadingIds[] = {control::kColumnHeading1, control::kColumnHeading2};
    const QString headings[] = {QStringLiteral("                전 화 포 트 1"),
                                QStringLiteral("                전 화 포 트 2")};

    auto* column = new QWidget(this);
    auto* grid = new QGridLayout(column);
    grid->setContentsMargins(0, 0, 0, 0);
    const size_t p = at(port);
    pcColumns_[p] = makeRadio(pcIds[p], QString(), column);
    pcLabels_[p] = makeLabel(pcLabelIds[p], QStringLiteral("PC"), column);
    auto* pcRow = new QHBoxLayout;
    pcRow->addWidget(pcColumns_[p]);
    pcRow->addWidget(pcLabels_[p]);
    pcRow->addStretch(1);
    grid->addLayout(pcRow, 0, 0, 1, 3);
    portHeadings_[p] = makeLabel(headingIds[p], headings[p], column);
    grid->addWidget(portHeadings_[p], 1, 0, 1, 3);
    columnHeadings_[p] = makeLabel(columnHeadingIds[p], QStringLiteral("복수번호         링타입"), column);
    grid->addWidget(columnHeadings_[p], 2, 1, 1, 2);
    for (int row = 0; row < kNumbersPerPort; ++row) {
        const size_t n = at(port * kNumbersPerPort + row);
        grid->addWidget(makeLabel(kNoId, QStringLiteral("[%1]").arg(row + 1), column), 3 + row, 0);
        numbers_[n] = makeEdit(control::kNumberEdits[n], static_cast<int>(kMaxNumberDigits), column);
        ringTypes_[n] = makeList(control::kRingTypeLists[n], kRingTypeItems, column);
        grid->addWidget(numbers_[n], 3 + row, 1);
        grid->addWidget(ringTypes_[n], 3 + row, 2);
    }
    if (port == 1) {
        auto* pc = new QButtonGroup(this);
        pc->addButton(pcColumns_[0]);
        pc->addButton(pcColumns_[1]);
    }
    return column;
}

QWidget* NumberPage::makeTelephoneRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    telephoneLabel_ = makeLabel(control::kTelephoneLabel, QStringLiteral("전 화 번 호"), row);
    telephone_ = makeEdit(control::kTelephoneEdit, static_cast<int>(kMaxNumberDigits), row);
    layout->addWidget(telephoneLabel_);
    layout->addWidget(telephone_, 1);
    return row;
}

QList<QWidget*> NumberPage::allControls() const {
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
        if (hasZeroItem(session_.state.variant, n) && list->count() < kListsWithZeroItem) list->insertItem(0, kZeroItem);
    }
}

void NumberPage::showSettings() {
    const ConfigState& state = session_.state;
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
    addZeroItems();
    for (int n = 0; n < kSubscriberNumberCount; ++n)
        ringTypes_[at(n)]->setCurrentIndex(ringTypeListPosition(state.variant, n, settings.ringTypes[at(n)]));
    pcColumns_[settings.pcColumn == PcColumn::Second ? 1 : 0]->setChecked(true);

    (settings.multipleNumberService ? serviceOn_ : serviceOff_)->setChecked(true);
    setServiceControls(settings.multipleNumberService);
}

void NumberPage::collect() {
    ConfigState& state = session_.state;
    if (!state.settings) return;
    WorkingSettings& settings = *state.settings;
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
    if (settings.switchType == kHanaroSwitchType) {
        if (pcColumns_[0]->isChecked()) settings.pcColumn = PcColumn::First;
        if (pcColumns_[1]->isChecked()) settings.pcColumn = PcColumn::Second;
    }
    settings.qbx330dxFlag = settings.qbx330dxFlag && state.variant == PageVariant::Qbx330dx;
    settings.multipleNumberService = true;
}

void NumberPage::layoutWhenShown() {
    const PageVariant variant = session_.state.variant;
    if (variant == PageVariant::Qbx150d) {
        // The QBX150D has no ring types.
        for (size_t n = 0; n < numbers_.size(); ++n) {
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
    showAll({pcColumns_[0], pcColumns_[1], pcLabels_[0], pcLabels_[1]}, hanaro);
    showAll({telephoneLabel_, telephone_}, !hanaro);
}

}  // namespace lumitra::sqbxdset
