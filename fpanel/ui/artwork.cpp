/*
 * Draws every panel bitmap and button icon with QPainter on first request and keeps it. Two static
 * tables map resource ids to painting functions. cached looks an id up in a per-function cache,
 * paints on a miss and stores the result, including the null pixmap of an unknown id. The section
 * backgrounds share one body gradient and the dialog's text green, and the lamp positions come
 * from kLamps. The program icon is not cached: programIcon repaints its 16 and 32 pixel pictures
 * on each call, lighting one lamp or all three according to the id.
 */
#include "artwork.h"

#include "lumitra/fpanel/lamps.h"
#include "lumitra/fpanel/section_layout.h"

#include <QFont>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace lumitra::fpanel::artwork {

namespace {

// The panel's colours.
const QColor kBodyTop(0x2a, 0x30, 0x38);
const QColor kBodyBottom(0x12, 0x15, 0x1a);
const QColor kLcdGlass(0x0c, 0x24, 0x18);
const QColor kLabelGreen(0x00, 0xff, 0x33);  // the dialog's text colour
const QColor kDimGreen(0x2f, 0x8f, 0x4a);
const QColor kLampDark(0x3a, 0x3f, 0x45);
const QColor kLampRim(0x20, 0x23, 0x27);
const QColor kGreenLamp(0x40, 0xff, 0x60);
const QColor kAmberLamp(0xff, 0xb4, 0x1e);
const QColor kRedLamp(0xff, 0x3c, 0x3c);
const QColor kCyanLamp(0x46, 0xd2, 0xff);
const QColor kFace(0x34, 0x3b, 0x45);
const QColor kFaceOver(0x4c, 0x57, 0x66);
const QColor kGlyph(0xc8, 0xd0, 0xd8);
const QColor kGlyphOver(0xff, 0xff, 0xff);

// Sizes are in pixels, not points, so the labels keep their size on any screen. If the family is
// missing, Qt picks a substitute.
QFont labelFont(int pixelSize, bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// A new QPixmap's contents are undefined, so every picture starts from an explicit fill,
// transparent unless a colour is given.
QPixmap canvas(int width, int height, QColor fill = Qt::transparent) {
    QPixmap pixmap(width, height);
    pixmap.fill(fill);
    return pixmap;
}

// A vertical gradient runs from kBodyTop at the top edge to kBodyBottom at the bottom, then a
// lighter one-pixel line is drawn along the top.
void paintBody(QPainter& painter, QRect area) {
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, kBodyTop);
    gradient.setColorAt(1, kBodyBottom);
    painter.fillRect(area, gradient);
    painter.setPen(QColor(0x45, 0x4d, 0x58));
    painter.drawLine(area.topLeft(), area.topRight());
}

// Rx and Tx glow amber, Err red, and B1 and B2 cyan; every other Lamp value falls to green.
QColor litColourOf(Lamp lamp) {
    switch (lamp) {
    case Lamp::Rx:
    case Lamp::Tx: return kAmberLamp;
    case Lamp::Err: return kRedLamp;
    case Lamp::B1:
    case Lamp::B2: return kCyanLamp;
    default: return kGreenLamp;
    }
}

// The LCD band: glass with the lamp row, each lamp painted lit with its
// name under or over it; the lamp-off images cover the lamps that are dark.
QPixmap lcdBackground() {
    QPixmap pixmap = canvas(kSectionWidth, kSectionHeight);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBody(painter, pixmap.rect());
    QRectF glass(4, 4, 226, 41);
    painter.setPen(QPen(QColor(0x06, 0x10, 0x0a), 1));
    painter.setBrush(kLcdGlass);
    painter.drawRoundedRect(glass, 4, 4);
    painter.setFont(labelFont(7, true));
    for (const LampInfo& info : kLamps) {
        // LampInfo positions count from the panel's top, title strip included, so the strip's
        // height is taken off to place the lamp in this section's own coordinates.
        const QRect lamp(info.x, info.y - kTitleStripHeight, kLampWidth, kLampHeight);
        QColor lit = litColourOf(info.lamp);
        QColor glow = lit;
        glow.setAlpha(70);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        // A translucent halo reaching 2 pixels past the lamp on every side, drawn with
        // antialiasing before the lamp itself.
        painter.drawRoundedRect(QRectF(lamp).adjusted(-2, -2, 2, 2), 3, 3);
        // Antialiasing is off for the lamp body so it fills exactly its kLampWidth by kLampHeight
        // pixels, the same area a lampOff picture covers. It is switched back on for the label.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(lamp, lit);
        // A one-pixel highlight across the lamp's top row, inset one pixel at each end.
        painter.fillRect(QRect(lamp.left() + 1, lamp.top(), kLampWidth - 2, 1), lit.lighter(150));
        painter.setRenderHint(QPainter::Antialiasing);
        // Labels sit under the lower lamps and over the raised ones, so the
        // staggered row reads as two lines.
        const bool raised = info.y < 38;
        // A 24 by 9 box centred on the lamp. For a raised lamp with its top at row 30, the box
        // spans rows 20 to 28. For a lower lamp whose bottom row is 30, it starts at row 33.
        const QRect label(lamp.center().x() - 12, raised ? lamp.top() - 10 : lamp.bottom() + 3, 24, 9);
        painter.setPen(kLabelGreen);
        painter.drawText(label, Qt::AlignCenter, QString::fromLatin1(info.name.data(), info.name.size()));
    }
    return pixmap;
}

// Exactly lamp-sized with a dark fill. The rim is drawn to width-1 and height-1 because a
// one-pixel outline covers one pixel more than the rectangle's size. A lighter line across the
// second row gives a dim highlight just inside the rim.
QPixmap lampOff() {
    QPixmap pixmap = canvas(kLampWidth, kLampHeight, kLampDark);
    QPainter painter(&pixmap);
    painter.setPen(kLampRim);
    painter.drawRect(0, 0, kLampWidth - 1, kLampHeight - 1);
    painter.fillRect(QRect(2, 1, kLampWidth - 4, 1), kLampDark.lighter(125));
    return pixmap;
}

QPixmap titleStrip() {
    QPixmap pixmap = canvas(kPanelWidth, kTitleStripHeight);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A horizontal gradient across the full panel width, greenish at the left and near-black at
    // the right.
    QLinearGradient gradient(0, 0, kPanelWidth, 0);
    gradient.setColorAt(0, QColor(0x10, 0x3a, 0x2a));
    gradient.setColorAt(0.55, QColor(0x14, 0x1c, 0x24));
    gradient.setColorAt(1, QColor(0x08, 0x0a, 0x0c));
    painter.fillRect(pixmap.rect(), gradient);
    // A small three-lamp mark, then the product name.
    const QColor marks[] = {kGreenLamp, kAmberLamp, kCyanLamp};
    // Three dots 6 pixels apart, centred at x 7.5, 13.5 and 19.5 on row 9.5, ending before the
    // name's box at x 26.
    for (int i = 0; i < 3; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(marks[i]);
        painter.drawEllipse(QPointF(7.5 + 6 * i, 9.5), 2.2, 2.2);
    }
    painter.setFont(labelFont(11, true));
    painter.setPen(kLabelGreen);
    painter.drawText(QRect(26, 0, 80, kTitleStripHeight), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("LUMITRA"));
    painter.setFont(labelFont(8));
    painter.setPen(QColor(0x9a, 0xa6, 0xb2));
    // The second text starts at x 88 and sits one pixel lower than the name.
    painter.drawText(QRect(88, 1, 100, kTitleStripHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("ISDN TA"));
    painter.setPen(QColor(0x3c, 0x44, 0x4e));
    // A dividing line along the strip's last row.
    painter.drawLine(0, kTitleStripHeight - 1, kPanelWidth, kTitleStripHeight - 1);
    return pixmap;
}

QPixmap protocolBackground() {
    QPixmap pixmap = canvas(kSectionWidth, kSectionHeight);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBody(painter, pixmap.rect());
    painter.setFont(labelFont(7, true));
    painter.setPen(kLabelGreen);
    const struct {
        const char* label;
        int x;
    } labels[] = {{"MLPPP", 14}, {"V120", 60}, {"X25", 105}, {"HDLC", 151}, {"VOICE", 198}};
    for (const auto& label : labels)
        painter.drawText(QRect(label.x - 4, 2, 40, 10), Qt::AlignCenter, QString::fromLatin1(label.label));
    return pixmap;
}

QPixmap textBackground() {
    QPixmap pixmap = canvas(kSectionWidth, kSectionHeight);
    QPainter painter(&pixmap);
    paintBody(painter, pixmap.rect());
    painter.setPen(QColor(0x02, 0x60, 0x60));
    // The fill is kListBackground, the list box colour of the text sections, so the field and the
    // list box match.
    painter.setBrush(QColor::fromRgb(kListBackground));
    // With a one-pixel pen this covers 222 by 43 pixels, from (9, 3) to (230, 45).
    painter.drawRect(9, 3, 221, 42);
    return pixmap;
}

QPixmap toolsBackground() {
    QPixmap pixmap = canvas(kSectionWidth, kSectionHeight);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBody(painter, pixmap.rect());
    // A recessed tray under the tool buttons, captions over the section
    // switches.
    painter.setPen(QColor(0x0a, 0x0c, 0x0f));
    painter.setBrush(QColor(0x16, 0x1a, 0x1f));
    // Half-pixel coordinates put the antialiased one-pixel outline on whole pixel rows and
    // columns.
    painter.drawRoundedRect(QRectF(4.5, 0.5, 137, 28), 3, 3);
    // The section switches' captions in the panel's full text colour: the
    // dim green is too faint at this size on the dark body.
    painter.setFont(labelFont(7, true));
    painter.setPen(kLabelGreen);
    const struct {
        const char* label;
        int x;
    } labels[] = {{"LCD", 159}, {"PRT", 183}, {"TX1", 206}, {"TX2", 230}};
    for (const auto& label : labels)
        painter.drawText(QRect(label.x - 5, 23, 23, 10), Qt::AlignCenter, QString::fromLatin1(label.label));
    painter.setFont(labelFont(7, true));
    painter.setPen(kLabelGreen);
    painter.drawText(QRect(6, 33, 140, 12), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TOOLS"));
    return pixmap;
}

// ---- Icons ------------------------------------------------------------------

void paintFace(QPainter& painter, QRectF area, bool over, qreal radius = 3) {
    // The rim turns to the label green when the pointer is over the button.
    painter.setPen(QPen(over ? kLabelGreen : QColor(0x11, 0x14, 0x18), 1));
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    QColor face = over ? kFaceOver : kFace;
    gradient.setColorAt(0, face.lighter(120));
    gradient.setColorAt(1, face.darker(120));
    painter.setBrush(gradient);
    // Inset by half a pixel so the one-pixel outline lies inside the given area instead of
    // straddling its edge.
    painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

QPixmap sectionClose(bool over) {
    // The 13 by 13 face sits 2 pixels down in a 13 by 17 picture, leaving transparent rows above
    // and below it.
    QPixmap pixmap = canvas(13, 17);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintFace(painter, QRectF(0, 2, 13, 13), over, 2);
    painter.setPen(QPen(over ? kGlyphOver : kGlyph, 1.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(4, 6), QPointF(9, 11));
    painter.drawLine(QPointF(9, 6), QPointF(4, 11));
    return pixmap;
}

QPixmap hidePanel() {
    // The only picture here without an over variant: a single id maps to it.
    QPixmap pixmap = canvas(16, 16);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x60, 0x10, 0x10), 1));
    painter.setBrush(QColor(0xc8, 0x32, 0x32));
    painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    return pixmap;
}

// The glyphs of the tool buttons, each drawn in the pixel coordinates of a 26 by 25 face.
enum class ToolGlyph { Settings, Firmware, Empty, Remove, Check };

void paintToolGlyph(QPainter& painter, ToolGlyph glyph, bool over) {
    // Over pictures use white ink and the full label green; the others use grey ink and the dim
    // green.
    const QColor ink = over ? kGlyphOver : kGlyph;
    const QColor accent = over ? kLabelGreen : kDimGreen;
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case ToolGlyph::Settings:
        // Three sliders with their knobs.
        painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap));
        // Tracks at rows 7.5, 12.5 and 17.5, each with its knob at a different x.
        for (int i = 0; i < 3; ++i)
            painter.drawLine(QPointF(6, 7.5 + 5 * i), QPointF(20, 7.5 + 5 * i));
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(QPointF(10, 7.5), 2.2, 2.2);
        painter.drawEllipse(QPointF(16, 12.5), 2.2, 2.2);
        painter.drawEllipse(QPointF(12, 17.5), 2.2, 2.2);
        break;
    case ToolGlyph::Firmware:
        // A chip with its pins and an arrow going into it.
        painter.setPen(QPen(ink, 1));
        painter.setBrush(QColor(0x1c, 0x20, 0x26));
        painter.drawRect(QRectF(8.5, 9.5, 10, 10));
        // Three pins each on the bottom, right and left sides, 3 pixels apart.
        for (int i = 0; i < 3; ++i) {
            painter.drawLine(QPointF(10.5 + 3 * i, 19.5), QPointF(10.5 + 3 * i, 21.5));
            painter.drawLine(QPointF(18.5, 11.5 + 3 * i), QPointF(20.5, 11.5 + 3 * i));
            painter.drawLine(QPointF(6.5, 11.5 + 3 * i), QPointF(8.5, 11.5 + 3 * i));
        }
        painter.setPen(QPen(accent, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(13.5, 3), QPointF(13.5, 13));
        painter.drawLine(QPointF(10.5, 10), QPointF(13.5, 13));
        painter.drawLine(QPointF(16.5, 10), QPointF(13.5, 13));
        break;
    case ToolGlyph::Empty:
        painter.setPen(QPen(QColor(0x50, 0x58, 0x62), 1, Qt::DotLine));
        painter.drawRect(QRectF(7.5, 6.5, 11, 11));
        break;
    case ToolGlyph::Remove:
        // A driver disk with a red cross over it.
        painter.setPen(QPen(ink, 1));
        painter.setBrush(QColor(0x1c, 0x20, 0x26));
        painter.drawRoundedRect(QRectF(5.5, 5.5, 13, 14), 2, 2);
        painter.drawLine(QPointF(8.5, 9.5), QPointF(15.5, 9.5));
        painter.drawLine(QPointF(8.5, 12.5), QPointF(13.5, 12.5));
        // The cross is bright red when over and a darkened lamp red otherwise.
        painter.setPen(QPen(over ? QColor(0xff, 0x50, 0x50) : kRedLamp.darker(130), 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(14, 14), QPointF(20, 20));
        painter.drawLine(QPointF(20, 14), QPointF(14, 20));
        break;
    case ToolGlyph::Check:
        painter.setPen(QPen(ink, 1.2));
        painter.drawEllipse(QPointF(13, 12.5), 7.5, 7.5);
        painter.setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(9, 12.5), QPointF(12, 15.5), QPointF(17.5, 9)}));
        break;
    }
}

// Tool pictures come in pairs in iconPainters, the higher id holding the over picture: 180 over
// and 179 normal for Settings.
QPixmap toolIcon(ToolGlyph glyph, bool over) {
    QPixmap pixmap = canvas(26, 25);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintFace(painter, QRectF(0, 0, 26, 25), over);
    paintToolGlyph(painter, glyph, over);
    return pixmap;
}

// Inert has its own muted fill and lamp, and only Selected lights the pill's lamp.
enum class Pill { Normal, Over, Selected, Inert };

QPixmap protocolPill(Pill pill) {
    QPixmap pixmap = canvas(32, 17);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = pill == Pill::Selected ? QColor(0x1c, 0x6a, 0x32)
                  : pill == Pill::Over   ? kFaceOver
                  : pill == Pill::Inert  ? QColor(0x22, 0x27, 0x2e)
                                         : kFace;
    // Only the over pill gets the green rim.
    painter.setPen(QPen(pill == Pill::Over ? kLabelGreen : QColor(0x0c, 0x0e, 0x11), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 31, 16), 7, 7);
    // The pill's own lamp: lit when selected.
    QColor lamp = pill == Pill::Selected ? kGreenLamp : pill == Pill::Inert ? QColor(0x30, 0x34, 0x3a) : kLampDark;
    painter.setPen(Qt::NoPen);
    painter.setBrush(lamp);
    painter.drawRoundedRect(QRectF(10, 6.5, 12, 4), 2, 2);
    return pixmap;
}

enum class Toggle { On, Off, OffOver };

QPixmap sectionToggle(Toggle toggle, QChar letter) {
    // A 13 by 13 switch with one letter. On fills it green with white text. OffOver gives a green
    // rim and a lighter letter. Off stays on the plain face with a grey letter.
    QPixmap pixmap = canvas(13, 13);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = toggle == Toggle::On;
    painter.setPen(QPen(toggle == Toggle::OffOver ? kLabelGreen : QColor(0x0c, 0x0e, 0x11), 1));
    painter.setBrush(on ? QColor(0x1f, 0x9a, 0x45) : kFace);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 12, 12), 2, 2);
    painter.setFont(labelFont(8, true));
    painter.setPen(on ? QColor(Qt::white) : toggle == Toggle::OffOver ? kGlyphOver : QColor(0x8a, 0x94, 0x9e));
    painter.drawText(QRect(0, 0, 13, 13), Qt::AlignCenter, QString(letter));
    return pixmap;
}

QPixmap programPicture(int size, int litLamp) {
    QPixmap pixmap = canvas(size, size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn in a 32-unit square and scaled, so the 16-pixel picture is the same drawing at half
    // size.
    painter.scale(size / 32.0, size / 32.0);
    QLinearGradient gradient(0, 0, 0, 32);
    gradient.setColorAt(0, QColor(0x2d, 0x3a, 0x4a));
    gradient.setColorAt(1, QColor(0x10, 0x15, 0x1c));
    painter.setPen(QPen(QColor(0x05, 0x08, 0x0b), 1));
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(1.5, 4.5, 29, 23), 5, 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kLcdGlass);
    painter.drawRoundedRect(QRectF(4, 8, 24, 9), 2, 2);
    const QColor lamps[] = {kGreenLamp, kAmberLamp, kCyanLamp};
    for (int i = 0; i < 3; ++i) {
        // A negative litLamp lights all three lamps; 0 to 2 lights only that one.
        const bool lit = litLamp < 0 || litLamp == i;
        painter.setBrush(lit ? lamps[i] : kLampDark);
        painter.drawRoundedRect(QRectF(6.5 + 7 * i, 11, 5, 3), 1, 1);
    }
    painter.setFont(labelFont(9, true));
    painter.setPen(kLabelGreen);
    painter.drawText(QRectF(4, 17, 24, 10), Qt::AlignCenter, QStringLiteral("L"));
    return pixmap;
}

using Painter = std::function<QPixmap()>;

const QHash<int, Painter>& bitmapPainters() {
    // Built once on first use and shared by every later call.
    static const QHash<int, Painter> painters{
        {bitmap::kLcdBackground, lcdBackground},         {bitmap::kToolsBackground, toolsBackground},
        {bitmap::kTitleStrip, titleStrip},               {bitmap::kProtocolBackground, protocolBackground},
        {bitmap::kTextBackground, textBackground},       {bitmap::kLampOff, lampOff},
    };
    return painters;
}

const QHash<int, Painter>& iconPainters() {
    // Several ids share one drawing, such as the three Inert pills, yet each id still gets its own
    // cache entry.
    static const QHash<int, Painter> painters{
        {161, [] { return sectionClose(true); }},
        {192, [] { return sectionClose(false); }},
        {180, [] { return toolIcon(ToolGlyph::Settings, true); }},
        {179, [] { return toolIcon(ToolGlyph::Settings, false); }},
        {194, [] { return toolIcon(ToolGlyph::Firmware, true); }},
        {193, [] { return toolIcon(ToolGlyph::Firmware, false); }},
        {196, [] { return toolIcon(ToolGlyph::Empty, true); }},
        {195, [] { return toolIcon(ToolGlyph::Empty, false); }},
        {198, [] { return toolIcon(ToolGlyph::Remove, true); }},
        {197, [] { return toolIcon(ToolGlyph::Remove, false); }},
        {200, [] { return toolIcon(ToolGlyph::Check, true); }},
        {199, [] { return toolIcon(ToolGlyph::Check, false); }},
        {220, [] { return protocolPill(Pill::Over); }},
        {209, [] { return protocolPill(Pill::Normal); }},
        {208, [] { return protocolPill(Pill::Selected); }},
        {212, [] { return protocolPill(Pill::Inert); }},
        {214, [] { return protocolPill(Pill::Inert); }},
        {221, [] { return protocolPill(Pill::Over); }},
        {216, [] { return protocolPill(Pill::Normal); }},
        {217, [] { return protocolPill(Pill::Selected); }},
        {218, [] { return protocolPill(Pill::Inert); }},
        {223, hidePanel},
        {163, [] { return sectionToggle(Toggle::On, QLatin1Char('L')); }},
        {224, [] { return sectionToggle(Toggle::OffOver, QLatin1Char('L')); }},
        {162, [] { return sectionToggle(Toggle::Off, QLatin1Char('L')); }},
        {202, [] { return sectionToggle(Toggle::On, QLatin1Char('P')); }},
        {225, [] { return sectionToggle(Toggle::OffOver, QLatin1Char('P')); }},
        {201, [] { return sectionToggle(Toggle::Off, QLatin1Char('P')); }},
        {204, [] { return sectionToggle(Toggle::On, QLatin1Char('1')); }},
        {226, [] { return sectionToggle(Toggle::OffOver, QLatin1Char('1')); }},
        {203, [] { return sectionToggle(Toggle::Off, QLatin1Char('1')); }},
        {206, [] { return sectionToggle(Toggle::On, QLatin1Char('2')); }},
        {227, [] { return sectionToggle(Toggle::OffOver, QLatin1Char('2')); }},
        {205, [] { return sectionToggle(Toggle::Off, QLatin1Char('2')); }},
    };
    return painters;
}

QPixmap cached(QHash<int, QPixmap>& cache, const QHash<int, Painter>& painters, int id) {
    // A hit returns the stored pixmap. QPixmap is implicitly shared, so returning a copy is cheap.
    if (auto found = cache.constFind(id); found != cache.constEnd())
        return *found;
    auto painter = painters.constFind(id);
    // An id with no painter gives a null pixmap. It is cached too, so an unknown id is not looked
    // up in the painters again.
    QPixmap pixmap = painter == painters.constEnd() ? QPixmap() : (*painter)();
    cache.insert(id, pixmap);
    return pixmap;
}

} // namespace

QPixmap panelBitmap(int id) {
    // Each lookup function has its own cache, so an id present in both tables cannot return the
    // other table's picture.
    static QHash<int, QPixmap> cache;
    return cached(cache, bitmapPainters(), id);
}

QPixmap buttonIcon(int id) {
    static QHash<int, QPixmap> cache;
    return cached(cache, iconPainters(), id);
}

QIcon programIcon(int id) {
    // kAnimationFirst lights the first lamp and kAnimationSecond the third. Any other id, kProgram
    // or not, gives all three lit.
    const int litLamp = id == icon::kAnimationFirst ? 0 : id == icon::kAnimationSecond ? 2 : -1;
    QIcon icon;
    for (int size : {16, 32})
        icon.addPixmap(programPicture(size, litLamp));
    return icon;
}

} // namespace lumitra::fpanel::artwork
