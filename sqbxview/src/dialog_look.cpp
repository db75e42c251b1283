/*
 * Supplies the notifier's common colours, dialog font and icon, all taken from the application
 * palette, the platform font helper and a Qt resource.
 */
#include "dialog_look.h"

#include "lumitra/platform/qt/dialog_template.h"

#include <QApplication>
#include <QPalette>

namespace lumitra::sqbxview {

void applyDialogColours() {
    QPalette palette = QApplication::palette();
    // Setting all three groups keeps the black and green when a window is inactive or disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, Qt::black);
        palette.setColor(group, QPalette::WindowText, QColor(51, 255, 51));
    }
    QApplication::setPalette(palette);
}

QFont dialogFont() {
    // "돋움체" 9, or the installed face with its 6 x 12 cell.
    return platform::qt::dialogFont(platform::qt::DialogFont::DotumChe9);
}

QIcon mainIcon() {
    // The icon is read from the application's Qt resources by this path.
    return QIcon(QStringLiteral(":/sqbxview/icon128.svg"));
}

} // namespace lumitra::sqbxview
