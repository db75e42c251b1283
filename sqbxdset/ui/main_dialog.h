#pragma once
// `MainDlg`: the program's one dialog. Its upper part is the property sheet
// with the product information, switch-type and multiple-number pages; its
// lower edge carries save, cancel and defaults. On leaving it hands the
// foreground back to the front-panel manager.

#include "lumitra/facts/windows.h"

#include <QDialog>

namespace lumitra::sqbxdset {

class Page1;
class Page2;
class Page3;
class PropertySheet1;
class Session;

inline const QString kMainDialogTitle =
    QString::fromUtf8(facts::kConfigurationTitle.data(), qsizetype(facts::kConfigurationTitle.size()));

class MainDlg : public QDialog {
public:
    explicit MainDlg(Session& session, QWidget* parent = nullptr);
    ~MainDlg() override;

    // The presence probe made when the dialog is created. False when no
    // terminal answered: the user has been told and the program ends.
    bool probe();
    // Model, pages, the first read of the configuration and the sheet.
    void initialise();

    void save();
    void defaults();
    void showAbout();

    PropertySheet1* sheet() const { return sheet_; }
    Page1* page1() const { return page1_; }
    Page2* page2() const { return page2_; }
    Page3* page3() const { return page3_; }

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeLayout();
    bool handleCommand(int id);
    void bringManagerForward();

    Session& session_;
    PropertySheet1* sheet_ = nullptr;
    Page1* page1_ = nullptr;
    Page2* page2_ = nullptr;
    Page3* page3_ = nullptr;
};

}  // namespace lumitra::sqbxdset
