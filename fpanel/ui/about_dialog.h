#pragma once
// Dialog 100, "Lumitra 관리자에 대하여": the program icon, the program's
// name and version, a line about the maker and an OK button.

#include <QDialog>

namespace lumitra::fpanel {

class AboutDialog : public QDialog {
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

} // namespace lumitra::fpanel
