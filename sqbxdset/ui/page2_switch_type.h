#pragma once
// `SwitchTypePage` (`Page2`), the switch-type and dialling page: the exchange the line is
// connected to, the dialling method, the call-waiting tone, the Korvanis
// mode of the QBX330DX, the firmware version, and the way to the advanced
// settings. It edits the working settings; nothing is sent before a save,
// except by the defaults button.

#include <QList>

#include "lumitra/devicelink/switch_defaults.h"
#include "sheet_page.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace lumitra::sqbxdset {

class Session;

inline const QString kSwitchTypePageTitle = QStringLiteral(" 교환기 및 부가 설정 ");

class SwitchTypePage : public SheetPage, public devicelink::SwitchTypeSelection {
public:
    explicit SwitchTypePage(Session& session, QWidget* parent = nullptr);

    enum class FillKind { Initial, DefaultsRefill };
    // Shows the working settings; the first fill of any page reads the
    // configuration first, a defaults refill uses the read just made.
    void fill(FillKind kind);
    // Takes the page's choices into the working settings and writes
    // "AttachedTo".
    void collect();

    // The switch type the page shows selected, for the defaults command.
    bool isSelected(devicelink::SwitchType type) const override;
    // Clicks on the switch types change the operator only once it is.
    bool isReady() const { return ready_; }

protected:
    void createControls() override;
    void initialise() override;
    void layoutWhenShown() override;

private:
    void makeSwitchTypeGroup();
    void makeDiallingGroup();
    void makeToneGroup();
    void makeKorvanisGroup();
    void makeBottomRow();
    QList<QWidget*> korvanisControls() const;
    QList<QWidget*> fillableControls() const;
    QRadioButton* radioOfSwitchType(int switchType) const;
    void showSwitchTypeOrder();
    void onHanaroClicked();
    void onOtherSwitchTypeClicked();

    Session& session_;
    bool ready_ = false;

    QRadioButton* tdx1b_ = nullptr;
    QRadioButton* tdx10a_ = nullptr;
    QRadioButton* koreaTelecom_ = nullptr;
    QRadioButton* att_ = nullptr;
    QRadioButton* hanaro_ = nullptr;
    QRadioButton* enbloc_ = nullptr;
    QRadioButton* overlap_ = nullptr;
    QCheckBox* toneOn_ = nullptr;
    QRadioButton* tonePort1_ = nullptr;
    QRadioButton* tonePort2_ = nullptr;
    QRadioButton* toneBoth_ = nullptr;
    QGroupBox* korvanisGroup_ = nullptr;
    QCheckBox* korvanisMode_ = nullptr;
    QRadioButton* korvanisPc1_ = nullptr;
    QRadioButton* korvanisAux_ = nullptr;
    QPushButton* advanced_ = nullptr;
    QLabel* versionText_ = nullptr;
};

}  // namespace lumitra::sqbxdset
