/*
 * Builds the advanced-settings dialogs and moves their values between the controls and the
 * session's working state. AdvancedSettingsDialog lays out the codec and port lists, the
 * sub-number group and OK/cancel below a volume area whose height each subclass passes in. Each
 * subclass places its own sliders in that area and implements showVolumes and takeVolumes.
 * makeAdvancedSettingsDialog chooses the subclass by page variant and calls initialise to fill the
 * controls; accept writes them back before closing.
 */
#include "advanced_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "controls.h"
#include "control_ids.h"
#include "lumitra/devicelink/port_lookup.h"
#include "lumitra/sqbxdset/volume_mapping.h"
#include "session.h"
#include "sheet_page.h"

namespace lumitra::sqbxdset {

namespace {

const QString kAdvancedTitle = QStringLiteral("고급설정");
const QString kPhonePort1 = QStringLiteral("전화포트 1");
const QString kPhonePort2 = QStringLiteral("전화포트 2");
// The number of port list entries. initialise shows no selection for any stored index outside
// 0..3.
constexpr int kPortCount = 4;

// The dialogs in dialog units.
constexpr int kDialogWidth = 200;
// The height of one placeSliderRow: the label takes 17 units and the slider starts at +18 and is
// 14 high, ending at +32, so the next row starts 34 units down.
constexpr int kSliderRowHeight = 34;
// The vertical distance between five-step rows within one group.
constexpr int kFiveStepPitch = 14;
// The space below the volume area: the lists run from +4 to +27, the group from +32 to +84, and
// the buttons from +90 to +104, plus a margin.
constexpr int kSharedHeight = 110;

// A slider under its two-line label, between the texts of its two ends.
QSlider* placeSliderRow(QWidget* dialog, int top, int id, const QString& label, int minimum, int maximum,
                        const QString& low, const QString& high) {
    const auto& units = dialogUnits();
    platform::qt::placeAt(makeLabel(kNoId, label, dialog), units, 7, top, 186, 17);
    platform::qt::placeAt(makeLabel(kNoId, low, dialog), units, 7, top + 20, 12, 9);
    QSlider* slider = makeSlider(id, minimum, maximum, dialog);
    platform::qt::placeAt(slider, units, 20, top + 18, 156, 14);
    platform::qt::placeAt(makeLabel(kNoId, high, dialog), units, 179, top + 20, 14, 9);
    return slider;
}

// The 5-step sliders of the QP9000DLX: label, slider and "(1-5)" on one
// row; every row, in either group, puts its slider in the same place.
QSlider* placeFiveStepRow(QWidget* dialog, int top, int id, const QString& label) {
    const auto& units = dialogUnits();
    platform::qt::placeAt(makeLabel(kNoId, label, dialog), units, 15, top + 2, 80, 9);
    // The range is kMinVolume5..kMaxVolume5, so the slider value is stored as the volume with no
    // offset.
    QSlider* slider = makeSlider(id, kMinVolume5, kMaxVolume5, dialog);
    platform::qt::placeAt(slider, units, 97, top, 68, 14);
    platform::qt::placeAt(makeLabel(kNoId, QStringLiteral("(1-5)"), dialog), units, 167, top + 2, 24, 9);
    return slider;
}

}  // namespace

// The window height is the subclass's volume area plus kSharedHeight, and every shared control is
// placed relative to top = volumeAreaHeight. session_ is a reference, so the session must outlive
// the dialog.
AdvancedSettingsDialog::AdvancedSettingsDialog(Session& session, const QString& title,
                                               const QString& subNumber1Label, const QString& subNumber2Label,
                                               int volumeAreaHeight, QWidget* parent)
    : QDialog(parent), session_(session) {
    setWindowTitle(title);
    platform::qt::applyTemplate(this, kDialogFont, kDialogWidth, volumeAreaHeight + kSharedHeight);
    const auto& units = dialogUnits();
    const int top = volumeAreaHeight;

    platform::qt::placeAt(makeLabel(kNoId, QStringLiteral("음성부호화"), this), units, 7, top + 4, 80, 9);
    // Index 0 is A-law and 1 is u-law; initialise and accept both rely on this order. Both lists
    // start with no selection.
    codec_ = makeList(control::kCodec, {QStringLiteral("A-law"), QStringLiteral("u-law")}, this);
    platform::qt::placeAt(codec_, units, 7, top + 14, 80, 13);
    platform::qt::placeAt(makeLabel(kNoId, QStringLiteral("접속  포트"), this), units, 100, top + 4, 80, 9);
    // The item order matches portIndex, so index 0 shows COM1.
    port_ = makeList(control::kPort, {"COM1", "COM2", "COM3", "COM4"}, this);
    platform::qt::placeAt(port_, units, 100, top + 14, 80, 13);

    platform::qt::placeAt(makeGroup(kNoId, QString(), this), units, 7, top + 32, 186, 52);
    subNumbersOn_ = makeCheck(control::kSubNumbersOn, QStringLiteral("부번호 사용함 선택"), this);
    platform::qt::placeAt(subNumbersOn_, units, 15, top + 40, 120, 10);
    // Typing is capped at kMaxSubNumberDigits, and accept cuts the text to the same length.
    subNumber1_ = makeEdit(control::kSubNumber1, static_cast<int>(kMaxSubNumberDigits), this);
    subNumber2_ = makeEdit(control::kSubNumber2, static_cast<int>(kMaxSubNumberDigits), this);
    platform::qt::placeAt(makeLabel(kNoId, subNumber1Label, this), units, 25, top + 54, 52, 9);
    platform::qt::placeAt(subNumber1_, units, 80, top + 52, 40, 13);
    platform::qt::placeAt(makeLabel(kNoId, subNumber2Label, this), units, 25, top + 69, 52, 9);
    platform::qt::placeAt(subNumber2_, units, 80, top + 67, 40, 13);
    // clicked fires only on user action, not on setChecked, so initialise applies the same enable
    // rule after setting the check box itself.
    connect(subNumbersOn_, &QCheckBox::clicked, this, [this](bool checked) {
        enableAll({subNumber1_, subNumber2_}, checked);
    });

    QPushButton* ok = makeButton(control::kOk, QStringLiteral("확  인"), this);
    QPushButton* cancel = makeButton(control::kDialogCancel, QStringLiteral("취  소"), this);
    ok->setDefault(true);
    platform::qt::placeAt(ok, units, 88, top + 90, 50, 14);
    platform::qt::placeAt(cancel, units, 143, top + 90, 50, 14);
    // Connects to the overriding accept, which stores the values before closing.
    connect(ok, &QPushButton::clicked, this, &AdvancedSettingsDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &AdvancedSettingsDialog::reject);
}

void AdvancedSettingsDialog::initialise() {
    const int portIndex = session_.state.portIndex;
    // An index outside 0..3 shows no port selected; portIndex 5 or -1 leaves the list blank.
    port_->setCurrentIndex(portIndex >= 0 && portIndex < kPortCount ? portIndex : -1);
    const auto& settings = session_.state.settings;
    // Without working settings only the port is filled; codec, volumes and sub-numbers keep their
    // blank initial state.
    if (settings) {
        codec_->setCurrentIndex(settings->codec == Codec::ULaw ? 1 : 0);
        showVolumes(settings->volumes);
        subNumbersOn_->setChecked(settings->subNumbers);
        // Stored sub-numbers appear only when the service is on; otherwise the edits stay empty.
        if (settings->subNumbers) {
            subNumber1_->setText(QString::fromStdString(settings->subNumberPort1));
            subNumber2_->setText(QString::fromStdString(settings->subNumberPort2));
        }
    }
    // Runs with or without settings, so the edits start disabled whenever the box is unchecked.
    enableAll({subNumber1_, subNumber2_}, subNumbersOn_->isChecked());
}

void AdvancedSettingsDialog::accept() {
    // Stored unconditionally, so accepting with no port selected stores -1.
    session_.state.portIndex = port_->currentIndex();
    auto& settings = session_.state.settings;
    if (settings) {
        // Without a selection the codec keeps its value.
        if (codec_->currentIndex() >= 0) settings->codec = codec_->currentIndex() == 1 ? Codec::ULaw : Codec::ALaw;
        // The subclass writes only its own fields of Volumes; the other fields keep their values.
        takeVolumes(settings->volumes);
        settings->subNumbers = subNumbersOn_->isChecked();
        // The text is cut to kMaxSubNumberDigits characters and kept even when the service is off.
        settings->subNumberPort1 = subNumber1_->text().left(int(kMaxSubNumberDigits)).toStdString();
        settings->subNumberPort2 = subNumber2_->text().left(int(kMaxSubNumberDigits)).toStdString();
    }
    QDialog::accept();
}

SixteenStepVolumeDialog::SixteenStepVolumeDialog(Session& session, QWidget* parent)
    : AdvancedSettingsDialog(session, kAdvancedTitle, kPhonePort1, kPhonePort2, 4 + 2 * kSliderRowHeight, parent) {
    listening_ = placeSliderRow(this, 4, control::kListeningVolume,
                                QStringLiteral("\n  듣는 볼륨 조절 (1단계  - 16단계)"), 0, kSteps16 - 1, "1", "16");
    speaking_ = placeSliderRow(this, 4 + kSliderRowHeight, control::kSpeakingVolume,
                               QStringLiteral("\n  말하는 볼륨 조절 (1단계  - 16단계)"), 0, kSteps16 - 1, "1", "16");
}

void SixteenStepVolumeDialog::showVolumes(const Volumes& volumes) {
    // Values go straight into the sliders, and QSlider clamps any value outside its range.
    listening_->setValue(volumes.listening16);
    speaking_->setValue(volumes.speaking16);
}

void SixteenStepVolumeDialog::takeVolumes(Volumes& volumes) const {
    volumes.listening16 = listening_->value();
    volumes.speaking16 = speaking_->value();
}

ThreeStepVolumeDialog::ThreeStepVolumeDialog(Session& session, QWidget* parent)
    : AdvancedSettingsDialog(session, QStringLiteral("Dialog"), kPhonePort1, kPhonePort2, 4 + kSliderRowHeight,
                             parent) {
    listening_ = placeSliderRow(this, 4, control::kListeningVolume,
                                QStringLiteral("\n  듣는 볼륨 조절 (1 단계  - 3 단계)"), 0, kSteps3 - 1, "1", "3");
}

void ThreeStepVolumeDialog::showVolumes(const Volumes& volumes) { listening_->setValue(volumes.listening3); }

void ThreeStepVolumeDialog::takeVolumes(Volumes& volumes) const { volumes.listening3 = listening_->value(); }

// A volume area of 4 + 30 + 4 + 56 + 4 = 98 units: the first group is 30 high at 4, then a gap,
// then the second group is 56 high at 38, then a margin.
HandsetVolumeDialog::HandsetVolumeDialog(Session& session, QWidget* parent)
    : AdvancedSettingsDialog(session, kAdvancedTitle, QStringLiteral("QP9000DLX"), QStringLiteral("전화포트"),
                             4 + 30 + 4 + 56 + 4, parent) {
    const auto& units = dialogUnits();
    platform::qt::placeAt(makeGroup(kNoId, QStringLiteral(" 전 화 포 트 "), this), units, 7, 4, 186, 30);
    phonePort_ = placeFiveStepRow(this, 15, control::kPhonePortVolume, QStringLiteral("듣는 볼륨 조절 "));

    platform::qt::placeAt(makeGroup(kNoId, QStringLiteral(" Q P 9 0 0 0 D L X "), this), units, 7, 38, 186, 56);
    // Rows at 49, 63 and 77 fit inside the group spanning 38 to 94; the last slider ends at 91.
    // This slider reuses control::kListeningVolume, the id of the other dialogs' listening slider.
    handset_ = placeFiveStepRow(this, 49, control::kListeningVolume, QStringLiteral("듣는 볼륨 조절 "));
    speakerphone_ = placeFiveStepRow(this, 49 + kFiveStepPitch, control::kSpeakerphoneVolume,
                                     QStringLiteral("스피커폰 볼륨 조절 "));
    ring_ = placeFiveStepRow(this, 49 + 2 * kFiveStepPitch, control::kRingVolume, QStringLiteral("링 볼륨 조절 "));
}

void HandsetVolumeDialog::showVolumes(const Volumes& volumes) {
    phonePort_->setValue(volumes.phonePortListening);
    handset_->setValue(volumes.handsetListening);
    speakerphone_->setValue(volumes.speakerphone);
    ring_->setValue(volumes.ring);
}

void HandsetVolumeDialog::takeVolumes(Volumes& volumes) const {
    volumes.phonePortListening = phonePort_->value();
    volumes.handsetListening = handset_->value();
    volumes.speakerphone = speakerphone_->value();
    volumes.ring = ring_->value();
}

std::unique_ptr<AdvancedSettingsDialog> makeAdvancedSettingsDialog(Session& session, QWidget* parent) {
    std::unique_ptr<AdvancedSettingsDialog> dialog;
    // Qbx150d and Qp9000dlx get their own dialogs; Standard, Qbx330dx and any other value get the
    // sixteen-step dialog.
    switch (session.state.variant) {
        case PageVariant::Qbx150d: dialog = std::make_unique<ThreeStepVolumeDialog>(session, parent); break;
        case PageVariant::Qp9000dlx: dialog = std::make_unique<HandsetVolumeDialog>(session, parent); break;
        case PageVariant::Standard:
        case PageVariant::Qbx330dx:
        default: dialog = std::make_unique<SixteenStepVolumeDialog>(session, parent); break;
    }
    // Initialised here, so every caller gets a dialog that is already filled.
    dialog->initialise();
    return dialog;
}

void openAdvancedSettings(Session& session, QWidget* parent) {
    auto dialog = makeAdvancedSettingsDialog(session, parent);
    // exec blocks until OK or cancel, and the unique_ptr deletes the dialog on return.
    dialog->exec();
}

}  // namespace lumitra::sqbxdset
