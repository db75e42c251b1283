#pragma once
// The About box (dialog 100): the program's name and version, the maker's
// notice and addresses, and 확인.

#include <QDialog>

namespace lumitra::wload30d {

class AboutDialog : public QDialog {
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

} // namespace lumitra::wload30d
