// A small dialog for lumienv's window tests: a property sheet of two pages
// that both carry control 1005, plus controls outside the pages. Each command
// it handles is appended to the file named by its first argument, so a test
// can see what arrived and in which order.

#include "lumitra/platform/qt/messagebox.h"
#include "lumitra/platform/qt/window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <fstream>

namespace qt = lumitra::platform::qt;

namespace {

// Builds one tab page holding a line edit with id 1005, so both pages carry the same id and are
// told apart by page. addTab makes tabs the parent of the page.
QWidget* page(QTabWidget* tabs, const QString& title, const QString& editText) {
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    auto* edit = new QLineEdit(editText);
    qt::setControlId(edit, 1005);
    layout->addWidget(edit);
    tabs->addTab(widget, title);
    return widget;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qt::installWindowPublisher();
    std::string logPath = argc > 1 ? argv[1] : "/dev/null";
    // The log opens the file in append mode for each line and closes it at once. That puts the
    // line in the file before the handler returns, where a test reading the file sees it.
    auto log = [logPath](const std::string& line) { std::ofstream(logPath, std::ios::app) << line << "\n"; };

    QDialog dialog;
    dialog.setWindowTitle(QString::fromUtf8("시험 창"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* tabs = new QTabWidget;
    // This id lets lumienv set the tab widget's current page.
    qt::setControlId(tabs, 12320);
    page(tabs, QString::fromUtf8("첫째"), "first page");
    page(tabs, QString::fromUtf8("둘째"), "second page");
    layout->addWidget(tabs);

    auto* check = new QCheckBox(QString::fromUtf8("대기 신호음"));
    qt::setControlId(check, 1100);
    layout->addWidget(check);
    // Toggling the box, whether by hand or through lumienv set, logs its new state.
    QObject::connect(check, &QCheckBox::toggled, [log](bool on) { log(on ? "check on" : "check off"); });

    auto* combo = new QComboBox;
    combo->addItems({"COM1", "COM2", "COM3", "COM4"});
    qt::setControlId(combo, 1101);
    layout->addWidget(combo);

    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 7);
    qt::setControlId(slider, 1102);
    layout->addWidget(slider);

    auto* disabled = new QPushButton("Disabled");
    disabled->setEnabled(false);
    qt::setControlId(disabled, 1103);
    layout->addWidget(disabled);

    auto* ask = new QPushButton("Ask");
    qt::setControlId(ask, 1104);
    layout->addWidget(ask);
    // The message box blocks until it is answered, and only then is the answer logged.
    QObject::connect(ask, &QPushButton::clicked, [&dialog, log] {
        int answer = qt::messageBox(&dialog, QString::fromUtf8("저장하시겠습니까?"), "Fixture Question",
                                    {qt::MessageButtons::YesNoCancel, qt::MessageIcon::Question});
        log("answer " + std::to_string(answer));
    });

    // Ids below 5000 are left unhandled (false). From 5000 up, each is logged and reported as
    // handled.
    qt::setCommandHandler(&dialog, [log](int id) {
        if (id < 5000)
            return false;
        log("command " + std::to_string(id));
        return true;
    });
    QObject::connect(&dialog, &QDialog::finished, [log](int result) { log("finished " + std::to_string(result)); });

    qt::publishWindow(&dialog);
    dialog.show();
    // The exit status is 0 when the dialog was accepted and 3 otherwise, as when it is closed.
    return dialog.exec() == QDialog::Accepted ? 0 : 3;
}
