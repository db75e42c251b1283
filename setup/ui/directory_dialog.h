#pragma once
// The directory dialog: the welcome message, the picture button and the two
// buttons. The install directory's label and edit are there but hidden, so
// the directory is always the default; its check still runs on the edit's
// text when the user confirms.

#include <QDialog>

#include <string>

class QLineEdit;

namespace lumitra::platform {
class Environment;
}

namespace lumitra::setup {

class DirectoryDialog : public QDialog {
    Q_OBJECT
public:
    DirectoryDialog(const platform::Environment& environment, QWidget* parent = nullptr);

    // The confirmed install directory (upper-cased, no trailing backslash).
    const std::string& installDirectory() const { return installDirectory_; }
    QLineEdit* directoryEdit() const { return edit_; }

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    const platform::Environment& environment_;
    QLineEdit* edit_;
    std::string installDirectory_;
};

} // namespace lumitra::setup
