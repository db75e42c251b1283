/*
 * Provides the shared dialog-unit grid and builds each page lazily: the first time a page becomes
 * visible, its controls are created and initialised.
 */
#include "sheet_page.h"

#include <QShowEvent>

namespace lumitra::sqbxdset {

const platform::qt::DialogUnits& dialogUnits() {
    // The grid is built on the first call and then shared by every page.
    static const platform::qt::DialogUnits units(kDialogFont);
    return units;
}

SheetPage::SheetPage(QString tabTitle, QWidget* parent) : QWidget(parent), tabTitle_(std::move(tabTitle)) {
    setFont(platform::qt::dialogFont(kDialogFont));
    setFixedSize(dialogUnits().size(kPageWidth, kPageHeight));
}

QSize SheetPage::sizeHint() const { return dialogUnits().size(kPageWidth, kPageHeight); }

void SheetPage::ensureWindow() {
    if (created_) return;
    created_ = true;
    createControls();
    initialise();
}

void SheetPage::setVisible(bool visible) {
    // Creating the controls before the widget is shown lets the new children appear along with the
    // page.
    if (visible) ensureWindow();
    QWidget::setVisible(visible);
}

void SheetPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events from the window system skip the relayout; only shows started by the program,
    // such as switching tabs, lay the page out again.
    if (event->spontaneous()) return;
    ensureWindow();
    layoutWhenShown();
}

}  // namespace lumitra::sqbxdset
