/*
 * Builds the switch-type page and moves its values between the controls and the session's working
 * settings. The radios for the domestic switch types, which follow the operator's ordering, share
 * one exclusive group with the foreign exchanges' radios, which stay disabled. fill() loads the
 * settings into the controls, disabling them when no record exists, and collect() writes them
 * back. User clicks on the switch-type radios update the operator switch type only after the first
 * fill. layoutWhenShown() shows the Korvanis controls only for the QBX330DX, relabels the tone
 * radios for the QP9000DLX and redoes the ordering.
 */
#include "page2_switch_type.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "advanced_dialogs.h"
#include "controls.h"
#include "control_ids.h"
#include "lumitra/devicelink/trace.h"
#include "lumitra/devicelink/version.h"
#include "lumitra/sqbxdset/string_table.h"
#include "page_header.h"
#include "session.h"

namespace lumitra::sqbxdset {

namespace {

// A QButtonGroup is exclusive by default, and it is owned by owner, so callers may drop the
// returned pointer.
QButtonGroup* exclusiveGroup(QWidget* owner, std::initializer_list<QRadioButton*> radios) {
    auto* group = new QButtonGroup(owner);
    for (QRadioButton* radio : radios) group->addButton(radio);
    return group;
}

// The switch-type radios' column, in dialog units.
constexpr int kSwitchTypeTop = 50;
// Switch-type row k starts at 50 + 12*k dialog units.
constexpr int kSwitchTypePitch = 12;

}  // namespace

SwitchTypePage::SwitchTypePage(Session& session, QWidget* parent)
    : SheetPage(kSwitchTypePageTitle, parent), session_(session) {}

// The page in dialog units: the switch types in their group under the
// header, the dialling method and the call-waiting tone side by side below
// it, and the firmware version, the Korvanis mode and the advanced button at
// the foot.
void SwitchTypePage::createControls() {
    // makeSwitchTypeGroup already orders the radios by the line type as it stands at creation;
    // layoutWhenShown orders them again later.
    placePageHeader(QStringLiteral("ISDN 의 교환기타입과 발신방법 등을 지정합니다."),
                    QStringLiteral("Lumitra ISDN 단말기를 설치한후 아래항목을 설정하십시오."), this);
    makeSwitchTypeGroup();
    makeDiallingGroup();
    makeToneGroup();
    makeBottomRow();
}

void SwitchTypePage::makeSwitchTypeGroup() {
    const auto& units = dialogUnits();
    platform::qt::placeAt(makeGroup(kNoId, QStringLiteral("교환기 타입"), this), units, 7, 38, 266, 76);
    tdx1b_ = makeRadio(control::kTdx1b, QStringLiteral("한국(TDX-1B)"), this);
    tdx10a_ = makeRadio(control::kTdx10a, QStringLiteral("한국(TDX-10A)"), this);
    koreaTelecom_ = makeRadio(control::kKoreaTelecom, QStringLiteral("한국통신(TDX-100)"), this);
    // "&&" is Qt's escape for a literal "&", so the radio shows "AT&T" and gets no mnemonic from
    // it.
    att_ = makeRadio(control::kAtt, QStringLiteral("한국(AT&&T)"), this);
    hanaro_ = makeRadio(control::kHanaro, QStringLiteral("하나로통신(TDX-100)"), this);
    showSwitchTypeOrder();

    // Exchanges of other countries: shown, never selectable.
    QRadioButton* foreignRadios[] = {
        makeRadio(control::kUsNi1, QStringLiteral("미국(NI-1)"), this),
        makeRadio(control::kUsAtt, QStringLiteral("미국(AT&&T)"), this),
        makeRadio(control::kUsDms100, QStringLiteral("미국(DMS100)"), this),
        makeRadio(control::kEtsi, QStringLiteral("유럽(ETSI)"), this),
    };
    // Putting the foreign radios in the same group keeps every switch-type radio mutually
    // exclusive.
    auto* all = exclusiveGroup(this, {tdx1b_, tdx10a_, koreaTelecom_, att_, hanaro_});
    int top = kSwitchTypeTop;
    for (QRadioButton* radio : foreignRadios) {
        radio->setEnabled(false);
        all->addButton(radio);
        platform::qt::placeAt(radio, units, 147, top, 110, 10);
        top += kSwitchTypePitch;
    }

    // clicked fires only on user action, so checking a radio in fill does not reach these
    // handlers.
    connect(hanaro_, &QRadioButton::clicked, this, [this] { onHanaroClicked(); });
    for (QRadioButton* radio : {tdx1b_, tdx10a_, koreaTelecom_, att_})
        connect(radio, &QRadioButton::clicked, this, [this] { onOtherSwitchTypeClicked(); });
}

void SwitchTypePage::makeDiallingGroup() {
    const auto& units = dialogUnits();
    platform::qt::placeAt(makeGroup(kNoId, QStringLiteral("발신방식"), this), units, 7, 118, 76, 44);
    enbloc_ = makeRadio(control::kEnbloc, QStringLiteral("Enbloc"), this);
    overlap_ = makeRadio(control::kOverlap, QStringLiteral("Overlap"), this);
    platform::qt::placeAt(enbloc_, units, 17, 131, 60, 10);
    platform::qt::placeAt(overlap_, units, 17, 145, 60, 10);
    exclusiveGroup(this, {enbloc_, overlap_});
}

void SwitchTypePage::makeToneGroup() {
    const auto& units = dialogUnits();
    platform::qt::placeAt(makeGroup(kNoId, QString(), this), units, 89, 118, 184, 58);
    toneOn_ = makeCheck(control::kToneOn, QStringLiteral("통화중대기음 사용함"), this);
    platform::qt::placeAt(toneOn_, units, 97, 126, 150, 10);
    tonePort1_ = makeRadio(control::kTonePort1, QStringLiteral("전화포트1 만 사용함"), this);
    tonePort2_ = makeRadio(control::kTonePort2, QStringLiteral("전화포트2 만 사용함"), this);
    toneBoth_ = makeRadio(control::kToneBoth, QStringLiteral("전화포트1, 전화포트2  모두 사용함"), this);
    int top = 139;
    for (QRadioButton* radio : {tonePort1_, tonePort2_, toneBoth_}) {
        platform::qt::placeAt(radio, units, 107, top, 152, 10);
        top += 11;
    }
    exclusiveGroup(this, {tonePort1_, tonePort2_, toneBoth_});
    // Checking the tone box enables the three port radios; unchecking it disables them.
    connect(toneOn_, &QCheckBox::clicked, this, [this](bool checked) {
        enableAll({tonePort1_, tonePort2_, toneBoth_}, checked);
    });
}

void SwitchTypePage::makeKorvanisGroup() {
    const auto& units = dialogUnits();
    korvanisGroup_ = makeGroup(control::kKorvanisGroup, QString(), this);
    platform::qt::placeAt(korvanisGroup_, units, 7, 178, 176, 20);
    korvanisMode_ = makeCheck(control::kKorvanisMode, QStringLiteral("Korvanis Mode 사용"), this);
    korvanisPc1_ = makeRadio(control::kKorvanisPc1, QStringLiteral("PC1"), this);
    korvanisAux_ = makeRadio(control::kKorvanisAux, QStringLiteral("AUX"), this);
    platform::qt::placeAt(korvanisMode_, units, 13, 185, 96, 10);
    platform::qt::placeAt(korvanisPc1_, units, 112, 185, 30, 10);
    platform::qt::placeAt(korvanisAux_, units, 146, 185, 30, 10);
    exclusiveGroup(this, {korvanisPc1_, korvanisAux_});
    connect(korvanisMode_, &QCheckBox::clicked, this, [this](bool checked) {
        enableAll({korvanisPc1_, korvanisAux_}, checked);
    });
    // The Korvanis controls start hidden; layoutWhenShown shows them only for the QBX330DX.
    for (QWidget* widget : korvanisControls()) widget->hide();
}

void SwitchTypePage::makeBottomRow() {
    const auto& units = dialogUnits();
    platform::qt::placeAt(makeLabel(control::kVersionLabel, QStringLiteral("Firmware 버전:"), this), units, 7, 166,
                          58, 9);
    // fill replaces this text with the version that QueryVersion reports.
    versionText_ = makeLabel(control::kVersionText, QStringLiteral("1.1"), this);
    platform::qt::placeAt(versionText_, units, 66, 166, 24, 9);
    makeKorvanisGroup();
    advanced_ = makeButton(control::kAdvanced, QStringLiteral("고  급  설  정"), this);
    platform::qt::placeAt(advanced_, units, 203, 182, 70, 14);
    connect(advanced_, &QPushButton::clicked, this, [this] { openAdvancedSettings(session_, this); });
}

QList<QWidget*> SwitchTypePage::korvanisControls() const {
    return {korvanisGroup_, korvanisMode_, korvanisPc1_, korvanisAux_};
}

void SwitchTypePage::initialise() {
    fill(FillKind::Initial);
    // ready_ is set only after the first fill, and the click handlers ignore clicks until then.
    ready_ = true;
}

QList<QWidget*> SwitchTypePage::fillableControls() const {
    return {korvanisMode_, korvanisPc1_, korvanisAux_, toneOn_, tonePort1_, tonePort2_, toneBoth_,
            tdx1b_,        tdx10a_,      koreaTelecom_, att_,   hanaro_,    enbloc_,    overlap_};
}

// Values 1 to 4 map to their radios; any other value, 0 included, checks TDX-10A, which collect
// stores as 0.
QRadioButton* SwitchTypePage::radioOfSwitchType(int switchType) const {
    switch (switchType) {
        case 1: return tdx1b_;
        case 2: return koreaTelecom_;
        case 3: return att_;
        case 4: return hanaro_;
        default: return tdx10a_;
    }
}

void SwitchTypePage::fill(FillKind kind) {
    // Only the initial fill reads the configuration; a defaults refill uses the settings the
    // caller has already read.
    if (kind == FillKind::Initial) session_.readOnFirstFill();
    const ConfigState& state = session_.state;
    if (!state.recordLoaded || !state.settings) {
        // With no record or no settings, every fillable control is disabled and the other controls
        // are left unchanged.
        for (QWidget* widget : fillableControls()) widget->setEnabled(false);
        return;
    }
    // A record read after a failed one makes the page usable again.
    enableAll({tdx1b_, tdx10a_, koreaTelecom_, att_, hanaro_, enbloc_, overlap_, toneOn_}, true);

    std::string version;
    devicelink::QueryVersion(version);
    versionText_->setText(QString::fromStdString(version));

    const WorkingSettings& settings = *state.settings;
    radioOfSwitchType(settings.switchType)->setChecked(true);
    (settings.dialling == DiallingMethod::Enbloc ? enbloc_ : overlap_)->setChecked(true);

    // Only the QBX330DX loads the Korvanis state; on other models these controls keep whatever
    // they held before.
    if (state.variant == PageVariant::Qbx330dx) {
        korvanisMode_->setChecked(settings.korvanisMode);
        korvanisMode_->setEnabled(true);
        enableAll({korvanisPc1_, korvanisAux_}, settings.korvanisMode);
        (settings.korvanisPort == KorvanisPort::Pc1 ? korvanisPc1_ : korvanisAux_)->setChecked(true);
    }

    toneOn_->setChecked(settings.callWaitingTone);
    enableAll({tonePort1_, tonePort2_, toneBoth_}, settings.callWaitingTone);
    // kTonePort1 and kTonePort2 select their radios; any other value selects both ports.
    QRadioButton* tone = settings.callWaitingPorts == kTonePort1   ? tonePort1_
                         : settings.callWaitingPorts == kTonePort2 ? tonePort2_
                                                                   : toneBoth_;
    tone->setChecked(true);
}

void SwitchTypePage::collect() {
    ConfigState& state = session_.state;
    // writeAttachedTo runs before the settings check, so it runs even when there are no working
    // settings.
    session_.writeAttachedTo();
    if (!state.settings) return;
    WorkingSettings& settings = *state.settings;

    const std::pair<QRadioButton*, int> switchTypes[] = {
        {hanaro_, 4}, {tdx1b_, 1}, {tdx10a_, 0}, {koreaTelecom_, 2}, {att_, 3}};
    // The group is exclusive, so at most one radio matches; if none is checked, switchType keeps
    // its earlier value.
    for (const auto& [radio, switchType] : switchTypes) {
        if (!radio->isChecked()) continue;
        devicelink::trace("OnApp:R1 checked\n");
        settings.switchType = switchType;
    }
    if (enbloc_->isChecked()) settings.dialling = DiallingMethod::Enbloc;
    if (overlap_->isChecked()) settings.dialling = DiallingMethod::Overlap;

    // Every model collects the Korvanis mode; only the QBX330DX shows and
    // loads its box, so elsewhere it is unchecked and the mode goes off (0).
    settings.korvanisMode = korvanisMode_->isChecked();
    // Any state other than PC1 checked, including neither radio checked, stores Aux.
    settings.korvanisPort = korvanisPc1_->isChecked() ? KorvanisPort::Pc1 : KorvanisPort::Aux;

    settings.callWaitingTone = toneOn_->isChecked();
    // With the tone off, callWaitingPorts keeps its earlier value; with the tone on and no port
    // radio checked, it becomes 0.
    if (settings.callWaitingTone) {
        settings.callWaitingPorts = tonePort1_->isChecked()   ? kTonePort1
                                    : tonePort2_->isChecked() ? kTonePort2
                                    : toneBoth_->isChecked()  ? kToneBothPorts
                                                              : 0;
    }
}

// Reports whether the radio of the given switch type is checked; a value not listed in the switch
// returns false.
bool SwitchTypePage::isSelected(devicelink::SwitchType type) const {
    switch (type) {
        case devicelink::SwitchType::HanaroTdx100: return hanaro_->isChecked();
        case devicelink::SwitchType::Tdx1B: return tdx1b_->isChecked();
        case devicelink::SwitchType::Tdx10A: return tdx10a_->isChecked();
        case devicelink::SwitchType::KoreaTelecomTdx100: return koreaTelecom_->isChecked();
        case devicelink::SwitchType::Att: return att_->isChecked();
    }
    return false;
}

void SwitchTypePage::onHanaroClicked() {
    // Marks the line as a 하나로통신 line once the page is ready.
    if (ready_) session_.state.operatorSwitchType = kHanaroSwitchType;
}

void SwitchTypePage::onOtherSwitchTypeClicked() {
    // Clears the operator switch type to 0 only if the line is currently a 하나로통신 line.
    if (ready_ && session_.state.isHanaroLine()) session_.state.operatorSwitchType = 0;
}

// 하나로통신 lines see their operator at the head of the list.
void SwitchTypePage::showSwitchTypeOrder() {
    // On a 하나로통신 line 하나로 is placed at top 50 and ATT at 98; otherwise TDX-1B comes first at 50
    // and 하나로 last at 98.
    QList<QRadioButton*> order{tdx1b_, tdx10a_, koreaTelecom_, att_, hanaro_};
    if (session_.state.isHanaroLine()) order = {hanaro_, tdx1b_, tdx10a_, koreaTelecom_, att_};
    int top = kSwitchTypeTop;
    for (QRadioButton* radio : order) {
        platform::qt::placeAt(radio, dialogUnits(), 17, top, 110, 10);
        top += kSwitchTypePitch;
    }
}

void SwitchTypePage::layoutWhenShown() {
    const PageVariant variant = session_.state.variant;
    // The Korvanis group and its controls are visible only for the QBX330DX.
    showAll({korvanisGroup_, korvanisMode_, korvanisPc1_, korvanisAux_}, variant == PageVariant::Qbx330dx);
    if (variant == PageVariant::Qp9000dlx) {
        tonePort1_->setText(stringText(text::kQp9000ToneHandsetOnly));
        tonePort2_->setText(stringText(text::kQp9000TonePhonePortOnly));
        toneBoth_->setText(stringText(text::kQp9000ToneBoth));
    }
    // Reordering on each showing lets the list reflect an operator switch type that has changed
    // since the page was created.
    showSwitchTypeOrder();
}

}  // namespace lumitra::sqbxdset
