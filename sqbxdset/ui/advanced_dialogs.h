#pragma once
// The advanced settings dialogs of the switch-type page: voice volumes,
// voice codec, the COM port the terminal is attached to, and the
// sub-numbers of the phone ports. One dialog per family of models:
// `SixteenStepVolumeDialog` (`VolumeDlg16`: 16-step listening and speaking
// volumes), `ThreeStepVolumeDialog` (`VolumeDlg3`: QBX150D, 3-step listening
// volume) and `HandsetVolumeDialog` (`VolumeDlgHandset`: QP9000DLX, four
// 5-step volumes). They edit the working settings and the port index;
// nothing is sent before a save.

#include <QDialog>
#include <memory>

#include "lumitra/sqbxdset/page_variant.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;

namespace lumitra::sqbxdset {

class Session;
struct Volumes;

// What the three dialogs share: codec, port, sub-numbers, OK and cancel.
class AdvancedSettingsDialog : public QDialog {
public:
    // Fills the controls from the working settings and the port index.
    void initialise();

protected:
    // The volume controls take the top `volumeAreaHeight` dialog units; the
    // shared controls follow below them.
    AdvancedSettingsDialog(Session& session, const QString& title, const QString& subNumber1Label,
                           const QString& subNumber2Label, int volumeAreaHeight, QWidget* parent);
    virtual void showVolumes(const Volumes& volumes) = 0;
    virtual void takeVolumes(Volumes& volumes) const = 0;

private:
    void accept() override;

    Session& session_;
    QComboBox* codec_ = nullptr;
    QComboBox* port_ = nullptr;
    QCheckBox* subNumbersOn_ = nullptr;
    QLineEdit* subNumber1_ = nullptr;
    QLineEdit* subNumber2_ = nullptr;
};

class SixteenStepVolumeDialog : public AdvancedSettingsDialog {
public:
    SixteenStepVolumeDialog(Session& session, QWidget* parent);

protected:
    void showVolumes(const Volumes& volumes) override;
    void takeVolumes(Volumes& volumes) const override;

private:
    QSlider* listening_ = nullptr;
    QSlider* speaking_ = nullptr;
};

class ThreeStepVolumeDialog : public AdvancedSettingsDialog {
public:
    ThreeStepVolumeDialog(Session& session, QWidget* parent);

protected:
    void showVolumes(const Volumes& volumes) override;
    void takeVolumes(Volumes& volumes) const override;

private:
    QSlider* listening_ = nullptr;
};

class HandsetVolumeDialog : public AdvancedSettingsDialog {
public:
    HandsetVolumeDialog(Session& session, QWidget* parent);

protected:
    void showVolumes(const Volumes& volumes) override;
    void takeVolumes(Volumes& volumes) const override;

private:
    QSlider* phonePort_ = nullptr;
    QSlider* handset_ = nullptr;
    QSlider* speakerphone_ = nullptr;
    QSlider* ring_ = nullptr;
};

// The dialog of the page variant, initialised.
std::unique_ptr<AdvancedSettingsDialog> makeAdvancedSettingsDialog(Session& session, QWidget* parent);

// Runs the dialog of the page variant modally.
void openAdvancedSettings(Session& session, QWidget* parent);

}  // namespace lumitra::sqbxdset
