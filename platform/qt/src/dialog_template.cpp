#include "lumitra/platform/qt/dialog_template.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

namespace lumitra::platform::qt {
namespace {

struct NamedFont {
    const char* family;   // the face the template names
    int pixelSize;        // its size in points at 96 dots per inch
    BaseUnits cell;       // its base units on the programs' system
    bool fixedPitch;
    std::array<const char*, 5> standIns; // installed faces to measure, in order of preference
};

// Sizes: 9 points are 12 pixels, 8 points 11 pixels (MulDiv(8, 96, 72)).
const NamedFont& describe(DialogFont font) {
    // Built on first use and returned by reference, so each reference stays valid for the rest of
    // the program; the fixed-pitch faces list coding faces first.
    static const NamedFont gulimChe{"GulimChe", 12, {6, 12}, true,
                                    {"NanumGothicCoding", "D2Coding", "Baekmuk Gulim", "NanumGothic", "DejaVu Sans Mono"}};
    static const NamedFont gulim{"Gulim", 12, {6, 12}, false,
                                 {"Baekmuk Gulim", "NanumGothic", "NanumGothicCoding", "UnDotum", "DejaVu Sans"}};
    static const NamedFont dotumChe{"DotumChe", 12, {6, 12}, true,
                                    {"NanumGothicCoding", "D2Coding", "Baekmuk Dotum", "NanumGothic", "DejaVu Sans Mono"}};
    static const NamedFont msSansSerif{"MS Sans Serif", 11, {6, 13}, false,
                                       {"Microsoft Sans Serif", "Liberation Sans", "DejaVu Sans", "NanumGothic", "NanumGothicCoding"}};
    switch (font) {
    case DialogFont::GulimChe9: return gulimChe;
    case DialogFont::Gulim9: return gulim;
    case DialogFont::DotumChe9: return dotumChe;
    case DialogFont::MsSansSerif8:
    case DialogFont::Helv8: return msSansSerif; // the system maps "Helv" to "MS Sans Serif"
    }
    // Reached only for a value outside the listed cases, which gets the GulimChe entry.
    return gulimChe;
}

// MulDiv(value, numerator, denominator): the product over the denominator,
// rounded half away from zero.
int mulDiv(int value, int numerator, int denominator) {
    // Widened to 64 bits so the product cannot overflow int; mulDiv(5, 6, 4): 30 + 2 = 32, over 4
    // is 8, so 7.5 rounds up, and mulDiv(-5, 6, 4) gives -8.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

QFont faceAtPixelSize(const QString& family, int pixelSize) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setStyleHint(QFont::AnyStyle, QFont::PreferMatch);
    return font;
}

int cellDistance(BaseUnits measured, BaseUnits wanted) {
    // Width counts double: measured {7, 13} against wanted {6, 12} gives 1 × 2 + 1 = 3.
    return std::abs(measured.width - wanted.width) * 2 + std::abs(measured.height - wanted.height);
}

QFont pickFont(DialogFont which) {
    const NamedFont& named = describe(which);
    const QStringList installed = QFontDatabase::families();
    // The named face itself, when installed under that name in any case, is used without
    // measuring.
    if (installed.contains(QString::fromLatin1(named.family), Qt::CaseInsensitive))
        return faceAtPixelSize(QString::fromLatin1(named.family), named.pixelSize);
    QFont best = faceAtPixelSize(QString::fromLatin1(named.standIns[0]), named.pixelSize);
    int bestDistance = std::numeric_limits<int>::max();
    for (const char* candidate : named.standIns) {
        const QString family = QString::fromLatin1(candidate);
        if (!installed.contains(family, Qt::CaseInsensitive)) continue;
        QFont font = faceAtPixelSize(family, named.pixelSize);
        const int distance = cellDistance(baseUnitsOf(font), named.cell);
        if (distance < bestDistance) {
            best = font;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

QFont dialogFont(DialogFont font) {
    // Measuring needs the font database; the answer does not change while the
    // program runs.
    static std::array<std::optional<QFont>, 5> picked;
    // One slot per DialogFont, indexed by its underlying value; an empty slot means the face is
    // not yet picked.
    auto& slot = picked[static_cast<size_t>(font)];
    if (!slot) slot = pickFont(font);
    return *slot;
}

BaseUnits baseUnitsOf(const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal alphabet = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int extent = static_cast<int>(std::lround(alphabet));
    // Average width is the alphabet's advance over 52, rounded: an extent of 338 gives 338 / 26 =
    // 13, then (13 + 1) / 2 = 7; height is the rounded line height.
    return {(extent / 26 + 1) / 2, static_cast<int>(std::lround(metrics.height()))};
}

DialogUnits::DialogUnits(DialogFont font) : units_(baseUnitsOf(dialogFont(font))) {}

// A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the base
// height: with base units {6, 12}, x(10) = 15 and y(10) = 15.
int DialogUnits::x(int dialogUnits) const { return mulDiv(dialogUnits, units_.width, 4); }
int DialogUnits::y(int dialogUnits) const { return mulDiv(dialogUnits, units_.height, 8); }

QRect DialogUnits::rect(int left, int top, int width, int height) const {
    // Each value is converted on its own, so an edge can differ from converting a sum: with base
    // width 6, x(1) + x(1) = 4 while x(2) = 3.
    return {x(left), y(top), x(width), y(height)};
}

QSize DialogUnits::size(int width, int height) const { return {x(width), y(height)}; }

void placeAt(QWidget* control, const DialogUnits& units, int left, int top, int width, int height) {
    control->setGeometry(units.rect(left, top, width, height));
}

void applyTemplate(QWidget* dialog, DialogFont font, int width, int height) {
    // Font and size both come from the same cached face; the fixed size keeps the dialog from
    // being resized.
    dialog->setFont(dialogFont(font));
    dialog->setFixedSize(DialogUnits(font).size(width, height));
}

bool styleChosenByUser(int argc, char** argv) {
    // A non-empty QT_STYLE_OVERRIDE counts as the user's choice; an empty one does not.
    if (const char* override = std::getenv("QT_STYLE_OVERRIDE"); override && *override) return true;
    for (int i = 1; i < argc && argv[i]; ++i) {
        const std::string_view argument = argv[i];
        // Both the separate form, whose value follows as the next argument, and the joined form
        // with "=" count.
        if (argument == "-style" || argument == "--style" || argument.starts_with("-style=") ||
            argument.starts_with("--style="))
            return true;
    }
    return false;
}

void applyClassicLook(bool userChoseStyle) {
    // The Windows style is forced only when the user named none; if the factory cannot create it,
    // the current style stays.
    if (!userChoseStyle) {
        if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) QApplication::setStyle(classic);
    }
    // The palette follows only when the active style is Windows, whether forced here or chosen by
    // the user; any other style keeps its own colours.
    if (QApplication::style()->name().compare(QStringLiteral("windows"), Qt::CaseInsensitive) != 0) return;
    // The system colours of the programs' time.
    const QColor face(192, 192, 192), shadow(128, 128, 128), darkShadow(0, 0, 0), light(223, 223, 223),
        highlight(255, 255, 255), navy(0, 0, 128);
    QPalette palette;
    palette.setColor(QPalette::Window, face);
    palette.setColor(QPalette::Button, face);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, face);
    palette.setColor(QPalette::Light, highlight);
    palette.setColor(QPalette::Midlight, light);
    palette.setColor(QPalette::Mid, shadow);
    palette.setColor(QPalette::Dark, shadow);
    palette.setColor(QPalette::Shadow, darkShadow);
    palette.setColor(QPalette::Highlight, navy);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    // Disabled text and labels draw in the shadow grey, and disabled entry fields take the face
    // colour instead of white.
    palette.setColor(QPalette::Disabled, QPalette::Text, shadow);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, shadow);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, shadow);
    palette.setColor(QPalette::Disabled, QPalette::Base, face);
    QApplication::setPalette(palette);
}

} // namespace lumitra::platform::qt
