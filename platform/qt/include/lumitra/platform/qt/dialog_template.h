#pragma once
// Dialogs built from their templates. A template places each control in
// dialog units of the dialog's font: a horizontal unit is a quarter of the
// font's average character width, a vertical unit an eighth of its height,
// converted to pixels exactly as the dialog manager of the programs' system
// does (the average width of "A".."Z" "a".."z", rounded up to whole pixels,
// and MulDiv rounding for each coordinate).
//
// The fonts are named as the templates name them. Where the named face is not
// installed, the installed face whose cell is closest to the named one's is
// used (measured, not guessed): for 굴림체 9 and 돋움체 9, fixed-pitch faces
// with half-width Latin and full-width Hangul, the cell is 6 x 12 pixels, so
// one dialog unit is 1.5 x 1.5 pixels.

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

namespace lumitra::platform::qt {

enum class DialogFont {
    GulimChe9,    // 굴림체 9
    Gulim9,       // 굴림 9
    DotumChe9,    // 돋움체 9
    MsSansSerif8, // "MS Sans Serif" 8
    Helv8,        // "Helv" 8
};

// The font's base units in pixels: average character width and height.
struct BaseUnits {
    int width = 0;
    int height = 0;
    friend bool operator==(const BaseUnits&, const BaseUnits&) = default;
};

// The face standing in for the named font, at the named size (pixel size as
// the system maps points at 96 dots per inch).
QFont dialogFont(DialogFont font);

// The base units the dialog manager computes for a font.
BaseUnits baseUnitsOf(const QFont& font);

// Converts template coordinates of one dialog to pixels.
class DialogUnits {
public:
    explicit DialogUnits(DialogFont font);
    explicit DialogUnits(BaseUnits units) : units_(units) {}

    int x(int dialogUnits) const;
    int y(int dialogUnits) const;
    QRect rect(int left, int top, int width, int height) const;
    QSize size(int width, int height) const;
    BaseUnits baseUnits() const { return units_; }

private:
    BaseUnits units_;
};

// Places a child at its template rectangle.
void placeAt(QWidget* control, const DialogUnits& units, int left, int top, int width, int height);

// Gives a dialog its template font and its client size in dialog units.
void applyTemplate(QWidget* dialog, DialogFont font, int width, int height);

// Whether the user named a style on the command line ("-style NAME",
// "-style=NAME", "--style") or in QT_STYLE_OVERRIDE. Call before the
// QApplication is constructed, which removes those arguments.
bool styleChosenByUser(int argc, char** argv);

// The classic 3-D look of the programs' system: the "Windows" style with the
// system colours of its time (grey button faces, white edit fields, navy
// selection). Does nothing to the style when the user chose one, but still
// uses the classic colours only with the classic style.
void applyClassicLook(bool userChoseStyle);

} // namespace lumitra::platform::qt
