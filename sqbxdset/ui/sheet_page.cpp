#include "sheet_page.h"

#include <QShowEvent>

namespace lumitra::sqbxdset {

SheetPage::SheetPage(QString tabTitle, QWidget* parent) : QWidget(parent), tabTitle_(std::move(tabTitle)) {}

void SheetPage::ensureWindow() {
    if (created_) return;
    created_ = true;
    createControls();
    initialise();
}

void SheetPage::setVisible(bool visible) {
    if (visible) ensureWindow();
    QWidget::setVisible(visible);
}

void SheetPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    ensureWindow();
    layoutWhenShown();
}

}  // namespace lumitra::sqbxdset
