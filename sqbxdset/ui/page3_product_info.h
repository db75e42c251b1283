#pragma once
// `ProductInfoPage` (`Page3`), the product information page: who makes the terminal, what it
// is and which supplementary services it offers, with a picture of the
// model and its version. 하나로통신 lines read about their operator's
// services.

#include "sheet_page.h"

class QLabel;

namespace lumitra::sqbxdset {

class PictureFrame;
class Session;

inline const QString kProductInfoPageTitle = QStringLiteral(" 등록 정보 ");

class ProductInfoPage : public SheetPage {
public:
    explicit ProductInfoPage(Session& session, QWidget* parent = nullptr);

protected:
    void createControls() override;
    void initialise() override {}
    void layoutWhenShown() override;

private:
    Session& session_;
    QLabel* maker_ = nullptr;
    QLabel* product_ = nullptr;
    QLabel* services_ = nullptr;
    PictureFrame* picture_ = nullptr;
    QLabel* modelVersion_ = nullptr;
};

}  // namespace lumitra::sqbxdset
