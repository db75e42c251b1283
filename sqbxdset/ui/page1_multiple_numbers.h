#pragma once
// `NumberPage` (`Page1`), the multiple-number page: up to four subscriber numbers with
// their ring types for each phone port, or, with the service off, which
// phone ports are in use. 하나로통신 lines choose which column's numbers
// belong to the PC; other lines have a telephone number field instead.

#include <array>

#include "sheet_page.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace lumitra::sqbxdset {

class Session;

inline const QString kNumberPageTitle = QStringLiteral("부가서비스 설정");

class NumberPage : public SheetPage {
public:
    explicit NumberPage(Session& session, QWidget* parent = nullptr);

    // The first fill of any page reads the configuration first.
    void fill();
    // Shows the working settings just read (the defaults flow reads them).
    void showSettings();
    // Takes the page's entries into the working settings; run after the
    // switch-type page has been collected.
    void collect();

protected:
    void createControls() override;
    void initialise() override;
    void layoutWhenShown() override;

private:
    void makeServiceChoice();
    void makeNumberColumn(int port);
    void makeTelephoneRow();
    QList<QWidget*> allControls() const;
    void setServiceControls(bool serviceOn);
    void addZeroItems();

    Session& session_;
    QRadioButton* serviceOn_ = nullptr;
    QRadioButton* serviceOff_ = nullptr;
    QRadioButton* bothPorts_ = nullptr;
    QRadioButton* port1Only_ = nullptr;
    std::array<QLineEdit*, 8> numbers_{};
    std::array<QComboBox*, 8> ringTypes_{};
    std::array<QLabel*, 2> portHeadings_{};
    std::array<QLabel*, 2> columnHeadings_{};
    std::array<QRadioButton*, 2> pcColumns_{};
    std::array<QLabel*, 2> pcLabels_{};
    QLabel* telephoneLabel_ = nullptr;
    QLineEdit* telephone_ = nullptr;
};

}  // namespace lumitra::sqbxdset
