#pragma once
// Dialog 100, "Lumitra ISDN 레지스트리 제거정보": the icon, the version line
// and OK.

#include <QDialog>

namespace lumitra::drvpurge {

class AboutDialog : public QDialog {
public:
    explicit AboutDialog(QWidget* parent = nullptr);
    static QString title();
};

} // namespace lumitra::drvpurge
