#pragma once
// Dialog 100, "About qbxcheck": the icon, the version line and OK.

#include <QDialog>

namespace lumitra::qbxcheck {

class AboutDialog : public QDialog {
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

} // namespace lumitra::qbxcheck
