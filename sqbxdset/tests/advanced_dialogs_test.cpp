/*
 * Drives the advanced settings dialog built by makeAdvancedSettingsDialog over a Session whose
 * state holds a loaded record. Each test loads a record for one page variant, opens the dialog,
 * and checks that the controls show the stored volumes, codec, port and sub numbers. It also
 * checks that OK copies every control back into the session's settings and port index, and that
 * Cancel leaves both unchanged. Records built afterwards with buildRecord show where the dialog's
 * choices land in the record bytes.
 */
#include "advanced_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "control_ids.h"
#include "lumitra/devicelink/port_lookup.h"
#include "lumitra/sqbxdset/record_codec.h"
#include "sample_records.h"
#include "session.h"
#include "ui_test_support.h"

namespace lumitra::sqbxdset {
namespace {

using testing::control;
namespace id = control;

class SqbxdsetAdvancedDialog : public ::testing::Test {
protected:
    // The dialog shows port index 1 as COM2, and the tests compare against this starting value.
    void SetUp() override {
        testing::application();
        session_.state.portIndex = 1;
    }

    // Sets up the session as a successful read would: the record, the settings decoded from it for
    // the given variant, and the loaded flag.
    void load(PageVariant variant, const ConfigRecord& record) {
        session_.state.variant = variant;
        session_.state.lastRead = record;
        session_.state.settings = readWorkingSettings(record, variant);
        session_.state.recordLoaded = true;
    }

    // Looks a control up by id; a missing control fails the test and reports its id, but the
    // helper still returns null.
    template <typename Widget>
    Widget* on(int controlId) {
        Widget* widget = control<Widget>(dialog_.get(), controlId);
        EXPECT_NE(widget, nullptr) << "control " << controlId;
        return widget;
    }

    Session session_;
    std::unique_ptr<AdvancedSettingsDialog> dialog_;
};

TEST_F(SqbxdsetAdvancedDialog, SixteenStepsOpenAtTheStoredPositions) {
    ConfigRecord record = testing::canonicalRecord();
    record[offset::kVolumes] = 0x07;  // listening nibble 0: the loudest step
    record[offset::kCodec] = 1;
    load(PageVariant::Qbx330dx, record);
    dialog_ = makeAdvancedSettingsDialog(session_, nullptr);
    EXPECT_EQ(dialog_->windowTitle(), "고급설정");
    // The listening nibble is inverted over 16 steps, so 0 shows as 15, while the speaking low
    // nibble 7 shows unchanged.
    EXPECT_EQ(on<QSlider>(id::kListeningVolume)->value(), 15);
    EXPECT_EQ(on<QSlider>(id::kListeningVolume)->maximum(), 15);
    EXPECT_EQ(on<QSlider>(id::kSpeakingVolume)->value(), 7);
    // Codec byte 1 is listed as u-law.
    EXPECT_EQ(on<QComboBox>(id::kCodec)->currentText(), "u-law");
    EXPECT_EQ(on<QComboBox>(id::kPort)->currentText(), "COM2");
    EXPECT_TRUE(on<QCheckBox>(id::kSubNumbersOn)->isChecked());
    // The sub numbers come from the canonical record, which has them switched on.
    EXPECT_EQ(on<QLineEdit>(id::kSubNumber1)->text(), "1234");
    EXPECT_EQ(on<QLineEdit>(id::kSubNumber2)->text(), "567");
    EXPECT_EQ(on<QLineEdit>(id::kSubNumber1)->maxLength(), 4);
    EXPECT_TRUE(on<QLineEdit>(id::kSubNumber1)->isEnabled());
}

TEST_F(SqbxdsetAdvancedDialog, OkTakesEveryControlIntoTheSettings) {
    load(PageVariant::Standard, testing::canonicalRecord());
    dialog_ = makeAdvancedSettingsDialog(session_, nullptr);
    on<QSlider>(id::kListeningVolume)->setValue(3);
    on<QSlider>(id::kSpeakingVolume)->setValue(12);
    on<QComboBox>(id::kCodec)->setCurrentIndex(1);
    on<QComboBox>(id::kPort)->setCurrentIndex(2);
    on<QLineEdit>(id::kSubNumber2)->setText("89");
    on<QPushButton>(id::kOk)->click();

    const WorkingSettings& settings = *session_.state.settings;
    // OK copies the slider values into the settings; codec index 1 becomes u-law and port combo
    // index 2 becomes the session's port index.
    EXPECT_EQ(settings.volumes.listening16, 3);
    EXPECT_EQ(settings.volumes.speaking16, 12);
    EXPECT_EQ(settings.codec, Codec::ULaw);
    EXPECT_EQ(session_.state.portIndex, 2);
    EXPECT_TRUE(settings.subNumbers);
    EXPECT_EQ(settings.subNumberPort2, "89");
}

TEST_F(SqbxdsetAdvancedDialog, SubNumbersSwitchedOffWriteUnusedBytes) {
    load(PageVariant::Standard, testing::canonicalRecord());
    dialog_ = makeAdvancedSettingsDialog(session_, nullptr);
    auto* subNumbers = on<QCheckBox>(id::kSubNumbersOn);
    // Switching sub numbers off disables both number fields, and the record built afterwards holds
    // 0xFF in bytes 92 to 95.
    subNumbers->click();
    EXPECT_FALSE(on<QLineEdit>(id::kSubNumber1)->isEnabled());
    EXPECT_FALSE(on<QLineEdit>(id::kSubNumber2)->isEnabled());
    on<QPushButton>(id::kOk)->click();
    const ConfigRecord built = buildRecord(*session_.state.settings, session_.state.lastRead, PageVariant::Standard);
    for (size_t i = 92; i <= 95; ++i) EXPECT_EQ(built[i], 0xFF) << i;
}

TEST_F(SqbxdsetAdvancedDialog, CancelChangesNothing) {
    load(PageVariant::Standard, testing::canonicalRecord());
    const WorkingSettings before = *session_.state.settings;
    dialog_ = makeAdvancedSettingsDialog(session_, nullptr);
    on<QSlider>(id::kListeningVolume)->setValue(0);
    on<QComboBox>(id::kPort)->setCurrentIndex(3);
    on<QCheckBox>(id::kSubNumbersOn)->click();
    on<QPushButton>(id::kDialogCancel)->click();
    // Cancel discards the slider, port and check box changes alike.
    EXPECT_EQ(*session_.state.settings, before);
    EXPECT_EQ(session_.state.portIndex, 1);
}

TEST_F(SqbxdsetAdvancedDialog, ThreeStepsForTheQbx150d) {
    ConfigRecord record = testing::canonicalRecord();
    // High nibble 1 reads as step 1 on a 0 to 2 scale. After the slider moves to 2, the high
    // nibble becomes 0 while the low nibble C is kept, giving 0x0C.
    record[offset::kVolumes] = 0x1C;
    load(PageVariant::Qbx150d, record);
    dialog_ = makeAdvancedSettingsDialog(session_, nullptr);
    EXPECT_EQ(dialog_->windowTitle(), "Dialog");
    auto* listening = on<QSlider>(id::kListeningVolume);
    EXPECT_EQ(listening->minimum(), 0);
    EXPECT_EQ(listening->maximum(), 2);
    EXPECT_EQ(listening->value(), 1);
    // The three-step model has no speaking slider at all.
    EXPECT_EQ(control<QSlider>(dialog_.get(), id::kSpeakingVolume), nullptr);
    listening->setValue(2);
    on<QPushButton>(id::kOk)->click();
    EXPECT_EQ(buildRecord(*session_.state.settings, record, PageVariant::Qbx150d)[offset::kVolumes], 0x0C);
}

TEST_F(SqbxdsetAdvancedDialog, FourFiveStepVolumesForTheQp9000dlx) {
    ConfigRecord record = testing::canonicalRecord();
    // Bytes 19 to 22 hold the handset, phone port, ring and speakerphone volumes. Listening values
    // come from the high nibbles, and ring and speakerphone come from the low nibbles.
    record[19] = 0x2A;
    record[20] = 0x4B;
    record[21] = 0x03;
    record[22] = 0x05;
    load(PageVariant::Qp9000dlx, record);
    dialog_ = makeAdvancedSettingsDialog(session_, nullptr);
    EXPECT_EQ(dialog_->windowTitle(), "고급설정");
    EXPECT_EQ(on<QSlider>(id::kListeningVolume)->value(), 2);
    EXPECT_EQ(on<QSlider>(id::kPhonePortVolume)->value(), 4);
    EXPECT_EQ(on<QSlider>(id::kRingVolume)->value(), 3);
    EXPECT_EQ(on<QSlider>(id::kSpeakerphoneVolume)->value(), 5);
    for (int slider : {id::kListeningVolume, id::kPhonePortVolume, id::kRingVolume, id::kSpeakerphoneVolume}) {
        EXPECT_EQ(on<QSlider>(slider)->minimum(), 1);
        EXPECT_EQ(on<QSlider>(slider)->maximum(), 5);
        EXPECT_EQ(on<QSlider>(slider)->pageStep(), 1);
    }
    on<QSlider>(id::kRingVolume)->setValue(1);
    on<QPushButton>(id::kOk)->click();
    // Ring step 1 is written as the whole byte 0x01. Byte 19 rebuilds to its original 0x2A because
    // only its high nibble is rewritten.
    const ConfigRecord built = buildRecord(*session_.state.settings, record, PageVariant::Qp9000dlx);
    EXPECT_EQ(built[21], 0x01);
    EXPECT_EQ(built[19], 0x2A);
}

TEST_F(SqbxdsetAdvancedDialog, UnknownPortShowsNoSelection) {
    // An unknown port index shows no selection, and OK keeps it unknown rather than picking a
    // port.
    session_.state.portIndex = -1;
    load(PageVariant::Standard, testing::canonicalRecord());
    dialog_ = makeAdvancedSettingsDialog(session_, nullptr);
    EXPECT_EQ(on<QComboBox>(id::kPort)->currentIndex(), -1);
    on<QPushButton>(id::kOk)->click();
    EXPECT_EQ(session_.state.portIndex, -1);
}

}  // namespace
}  // namespace lumitra::sqbxdset
