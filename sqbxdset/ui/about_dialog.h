#pragma once
// `AboutDialog` (dialog template 100, `AboutDlg`): the program's name,
// version and maker.

#include <QDialog>

namespace lumitra::sqbxdset {

class AboutDialog : public QDialog {
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace lumitra::sqbxdset
