#include "advanced_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "controls.h"
#include "control_ids.h"
#include "lumitra/devicelink/port_lookup.h"
#include "lumitra/sqbxdset/volume_mapping.h"
#include "session.h"

namespace lumitra::sqbxdset {

namespace {

const QString kAdvancedTitle = QStringLiteral("고급설정");
const QString kPhonePort1 = QStringLiteral("전화포트 1");
const QString kPhonePort2 = QStringLiteral("전화포트 2");
constexpr int kPortCount = 4;

// A slider under its label, between the texts of its two ends.
QSlider* addSliderRow(QVBoxLayout* area, int id, const QString& label, int minimum, int maximum,
                      const QString& low, const QString& high, QWidget* parent) {
    area->addWidget(makeLabel(kNoId, label, parent));
    auto* row = new QHBoxLayout;
    QSlider* slider = makeSlider(id, minimum, maximum, parent);
    row->addWidget(makeLabel(kNoId, low, parent));
    row->addWidget(slider, 1);
    row->addWidget(makeLabel(kNoId, high, parent));
    area->addLayout(row);
    return slider;
}

// The 5-step sliders of the QP9000DLX: label, slider, "(1-5)" on one row.
QSlider* addFiveStepRow(QGridLayout* grid, int row, int id, const QString& label, QWidget* parent) {
    grid->addWidget(makeLabel(kNoId, label, parent), row, 0);
    QSlider* slider = makeSlider(id, kMinVolume5, kMaxVolume5, parent);
    grid->addWidget(slider, row, 1);
    grid->addWidget(makeLabel(kNoId, QStringLiteral("(1-5)"), parent), row, 2);
    return slider;
}

}  // namespace

AdvancedSettingsDialog::AdvancedSettingsDialog(Session& session, const QString& title,
                                               const QString& subNumber1Label, const QString& subNumber2Label,
                                               QWidget* parent)
    : QDialog(parent), session_(session) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    volumeArea_ = new QVBoxLayout;
    layout->addLayout(volumeArea_);

    auto* choices = new QGridLayout;
    choices->addWidget(makeLabel(kNoId, QStringLiteral("음성부호화"), this), 0, 0);
    codec_ = makeList(control::kCodec, {QStringLiteral("A-law"), QStringLiteral("u-law")}, this);
    choices->addWidget(codec_, 1, 0);
    choices->addWidget(makeLabel(kNoId, QStringLiteral("접속  포트"), this), 0, 1);
    port_ = makeList(control::kPort, {"COM1", "COM2", "COM3", "COM4"}, this);
    choices->addWidget(port_, 1, 1);
    layout->addLayout(choices);

    auto* subNumbers = makeGroup(kNoId, QString(), this);
    auto* subGrid = new QGridLayout(subNumbers);
    subNumbersOn_ = makeCheck(control::kSubNumbersOn, QStringLiteral("부번호 사용함 선택"), subNumbers);
    subNumber1_ = makeEdit(control::kSubNumber1, static_cast<int>(kMaxSubNumberDigits), subNumbers);
    subNumber2_ = makeEdit(control::kSubNumber2, static_cast<int>(kMaxSubNumberDigits), subNumbers);
    subGrid->addWidget(subNumbersOn_, 0, 0, 1, 2);
    subGrid->addWidget(makeLabel(kNoId, subNumber1Label, subNumbers), 1, 0);
    subGrid->addWidget(subNumber1_, 1, 1);
    subGrid->addWidget(makeLabel(kNoId, subNumber2Label, subNumbers), 2, 0);
    subGrid->addWidget(subNumber2_, 2, 1);
    layout->addWidget(subNumbers);
    connect(subNumbersOn_, &QCheckBox::clicked, this, [this](bool checked) {
        enableAll({subNumber1_, subNumber2_}, checked);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = makeButton(control::kOk, QStringLiteral("확  인"), this);
    QPushButton* cancel = makeButton(control::kDialogCancel, QStringLiteral("취  소"), this);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &AdvancedSettingsDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &AdvancedSettingsDialog::reject);
}

void AdvancedSettingsDialog::initialise() {
    const int portIndex = session_.state.portIndex;
    port_->setCurrentIndex(portIndex >= 0 && portIndex < kPortCount ? portIndex : -1);
    const auto& settings = session_.state.settings;
    if (settings) {
        codec_->setCurrentIndex(settings->codec == Codec::ULaw ? 1 : 0);
        showVolumes(settings->volumes);
        subNumbersOn_->setChecked(settings->subNumbers);
        if (settings->subNumbers) {
            subNumber1_->setText(QString::fromStdString(settings->subNumberPort1));
            subNumber2_->setText(QString::fromStdString(settings->subNumberPort2));
        }
    }
    enableAll({subNumber1_, subNumber2_}, subNumbersOn_->isChecked());
}

void AdvancedSettingsDialog::accept() {
    session_.state.portIndex = port_->currentIndex();
    auto& settings = session_.state.settings;
    if (settings) {
        // Without a selection the codec keeps its value.
        if (codec_->currentIndex() >= 0) settings->codec = codec_->currentIndex() == 1 ? Codec::ULaw : Codec::ALaw;
        takeVolumes(settings->volumes);
        settings->subNumbers = subNumbersOn_->isChecked();
        settings->subNumberPort1 = subNumber1_->text().left(int(kMaxSubNumberDigits)).toStdString();
        settings->subNumberPort2 = subNumber2_->text().left(int(kMaxSubNumberDigits)).toStdString();
    }
    QDialog::accept();
}

SixteenStepVolumeDialog::SixteenStepVolumeDialog(Session& session, QWidget* parent)
    : AdvancedSettingsDialog(session, kAdvancedTitle, kPhonePort1, kPhonePort2, parent) {
    listening_ = addSliderRow(volumeArea(), control::kListeningVolume,
                              QStringLiteral("\n  듣는 볼륨 조절 (1단계  - 16단계)"), 0, kSteps16 - 1, "1", "16", this);
    speaking_ = addSliderRow(volumeArea(), control::kSpeakingVolume,
                             QStringLiteral("\n  말하는 볼륨 조절 (1단계  - 16단계)"), 0, kSteps16 - 1, "1", "16", this);
}

void SixteenStepVolumeDialog::showVolumes(const Volumes& volumes) {
    listening_->setValue(volumes.listening16);
    speaking_->setValue(volumes.speaking16);
}

void SixteenStepVolumeDialog::takeVolumes(Volumes& volumes) const {
    volumes.listening16 = listening_->value();
    volumes.speaking16 = speaking_->value();
}

ThreeStepVolumeDialog::ThreeStepVolumeDialog(Session& session, QWidget* parent)
    : AdvancedSettingsDialog(session, QStringLiteral("Dialog"), kPhonePort1, kPhonePort2, parent) {
    listening_ = addSliderRow(volumeArea(), control::kListeningVolume,
                              QStringLiteral("\n  듣는 볼륨 조절 (1 단계  - 3 단계)"), 0, kSteps3 - 1, "1", "3", this);
}

void ThreeStepVolumeDialog::showVolumes(const Volumes& volumes) { listening_->setValue(volumes.listening3); }

void ThreeStepVolumeDialog::takeVolumes(Volumes& volumes) const { volumes.listening3 = listening_->value(); }

HandsetVolumeDialog::HandsetVolumeDialog(Session& session, QWidget* parent)
    : AdvancedSettingsDialog(session, kAdvancedTitle, QStringLiteral("QP9000DLX"), QStringLiteral("전화포트"), parent) {
    auto* phonePortGroup = makeGroup(kNoId, QStringLiteral(" 전 화 포 트 "), this);
    auto* phonePortGrid = new QGridLayout(phonePortGroup);
    phonePort_ = addFiveStepRow(phonePortGrid, 0, control::kPhonePortVolume, QStringLiteral("듣는 볼륨 조절 "),
                                phonePortGroup);
    volumeArea()->addWidget(phonePortGroup);

    auto* handsetGroup = makeGroup(kNoId, QStringLiteral(" Q P 9 0 0 0 D L X "), this);
    auto* handsetGrid = new QGridLayout(handsetGroup);
    handset_ = addFiveStepRow(handsetGrid, 0, control::kListeningVolume, QStringLiteral("듣는 볼륨 조절 "),
                              handsetGroup);
    speakerphone_ = addFiveStepRow(handsetGrid, 1, control::kSpeakerphoneVolume,
                                   QStringLiteral("스피커폰 볼륨 조절 "), handsetGroup);
    ring_ = addFiveStepRow(handsetGrid, 2, control::kRingVolume, QStringLiteral("링 볼륨 조절 "), handsetGroup);
    volumeArea()->addWidget(handsetGroup);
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
    switch (session.state.variant) {
        case PageVariant::Qbx150d: dialog = std::make_unique<ThreeStepVolumeDialog>(session, parent); break;
        case PageVariant::Qp9000dlx: dialog = std::make_unique<HandsetVolumeDialog>(session, parent); break;
        case PageVariant::Standard:
        case PageVariant::Qbx330dx:
        default: dialog = std::make_unique<SixteenStepVolumeDialog>(session, parent); break;
    }
    dialog->initialise();
    return dialog;
}

void openAdvancedSettings(Session& session, QWidget* parent) {
    auto dialog = makeAdvancedSettingsDialog(session, parent);
    dialog->exec();
}

}  // namespace lumitra::sqbxdset
