#pragma once
// Dialog 100, the About box: icon 128, the version line and OK.

#include <QDialog>

namespace lumitra::sqbxview {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    static const QString& title();
};

} // namespace lumitra::sqbxview
