#include "dialog_look.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>

namespace lumitra::sqbxview {

void applyDialogColours() {
    QPalette palette = QApplication::palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, Qt::black);
        palette.setColor(group, QPalette::WindowText, QColor(51, 255, 51));
    }
    QApplication::setPalette(palette);
}

QFont dialogFont() {
    QFont font;
    // "돋움체" is the fixed-width Dotum; NanumGothicCoding is the fixed-width
    // Korean face most Linux systems carry.
    font.setFamilies({QStringLiteral("돋움체"), QStringLiteral("DotumChe"), QStringLiteral("NanumGothicCoding"),
                      QStringLiteral("NanumGothic")});
    font.setPointSize(9);
    return font;
}

QIcon mainIcon() {
    return QIcon(QStringLiteral(":/sqbxview/icon128.svg"));
}

QRect dialogUnitsToPixels(const QRect& units, const QFontMetrics& metrics) {
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The average width over both alphabets, rounded the way dialog templates are.
    int baseX = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
    int baseY = metrics.height();
    auto scale = [](int value, int base, int divisor) { return (value * base + divisor / 2) / divisor; };
    return QRect(scale(units.x(), baseX, 4), scale(units.y(), baseY, 8), scale(units.width(), baseX, 4),
                 scale(units.height(), baseY, 8));
}

} // namespace lumitra::sqbxview
