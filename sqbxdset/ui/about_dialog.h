#pragma once
// `AboutDlg`: the program's name, version and maker.

#include <QDialog>

namespace lumitra::sqbxdset {

class AboutDlg : public QDialog {
public:
    explicit AboutDlg(QWidget* parent = nullptr);
};

}  // namespace lumitra::sqbxdset
