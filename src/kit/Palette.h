#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace muralis {

// The named colours of the interface (light appearance) and the fonts of the
// design, sized in logical pixels.
namespace Palette {

QColor blue();
QColor green();
QColor orange();
QColor pink();
QColor gray();
QColor indigo();
QColor red();
QColor purple();
QColor cyan();

// The accent colour of controls and selections.
QColor accent();
// Text colours. The secondary grey reads at 4.5 : 1 on every light surface of the
// window, the moving background included.
QColor primaryLabel();
QColor secondaryLabel();
// A named colour (orange, green, red) as the colour of a line of text on the light
// surfaces: deepened until it reads there.
QColor tintedText(const QColor& tint);
// A named colour (grey) as the fill of a part of a control that must be seen (a
// switch's track when off): deepened until it stands 3 : 1 from the light surfaces.
QColor controlFill(const QColor& tint);
// A text field's text in the primary colour and the hint it shows while empty in
// the secondary grey, which reads. Set through the field's palette: a style sheet
// that gives the field a text colour makes its hint that colour at half strength.
void useFieldTextColours(QWidget* field);
// The text colours of a widget, taken from its palette so that a parent can
// recolour them: its window text, and that at half its opacity.
QColor primaryText(const QWidget* widget);
QColor secondaryText(const QWidget* widget);

// `color` with its alpha multiplied by `opacity` (0 to 1).
QColor withOpacity(const QColor& color, double opacity);
// The colour part way from `from` to `to` (t from 0 to 1), alpha included.
QColor mix(const QColor& from, const QColor& to, double t);

// The relative luminance of a colour (0 black .. 1 white), its alpha left out.
double relativeLuminance(const QColor& color);
// How two opaque colours stand apart, from 1 (the same) to 21 (black and white):
// text wants 4.5 against what is behind it, large text and symbols 3.
double contrastRatio(const QColor& a, const QColor& b);
// The colour nearest `color` (its hue and saturation kept, its lightness moved
// away from `against`'s) that stands at least `ratio` apart from `against`: how a
// named colour of the design becomes a fill behind white text, or a text on a fill.
QColor withContrast(const QColor& color, const QColor& against, double ratio);
// A fill behind white text or symbols: `color` deepened until white reads on it
// (4.5 : 1 and a little more, so that soft edges and gradients keep it).
QColor whiteTextFill(const QColor& color);
// `top` laid over the opaque `under`.
QColor composite(const QColor& top, const QColor& under);

// The system font at a pixel size and weight.
QFont font(qreal pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace Palette

// Translucent window materials, thinnest to thickest. There is no blur of what
// lies behind the window on Linux; a material is a frosted white veil.
enum class Material {
    UltraThin,
    Thin,
    Regular,
    Thick,
    UnderWindowBackground,
};

QColor materialColor(Material material);

} // namespace muralis
