#pragma once
// `ConfigurationDialog` (dialog template 102, `MainDlg`): the program's one
// dialog. Its upper part is the property sheet with the product information,
// switch-type and multiple-number pages; its lower edge carries save, cancel
// and defaults. On leaving it hands the foreground back to the front-panel
// manager.

#include "lumitra/facts/windows.h"

#include <QDialog>

namespace lumitra::sqbxdset {

class NumberPage;
class SwitchTypePage;
class ProductInfoPage;
class SettingsSheet;
class Session;

inline const QString kMainDialogTitle =
    QString::fromUtf8(facts::kConfigurationTitle.data(), qsizetype(facts::kConfigurationTitle.size()));

class ConfigurationDialog : public QDialog {
public:
    explicit ConfigurationDialog(Session& session, QWidget* parent = nullptr);
    ~ConfigurationDialog() override;

    // The presence probe made when the dialog is created. False when no
    // terminal answered: the user has been told and the program ends.
    bool probe();
    // Model, pages, the first read of the configuration and the sheet.
    void initialise();

    void save();
    void defaults();
    void showAbout();

    SettingsSheet* sheet() const { return sheet_; }
    NumberPage* page1() const { return page1_; }
    SwitchTypePage* page2() const { return page2_; }
    ProductInfoPage* page3() const { return page3_; }

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeLayout();
    bool handleCommand(int id);
    void bringManagerForward();

    Session& session_;
    SettingsSheet* sheet_ = nullptr;
    NumberPage* page1_ = nullptr;
    SwitchTypePage* page2_ = nullptr;
    ProductInfoPage* page3_ = nullptr;
};

}  // namespace lumitra::sqbxdset
