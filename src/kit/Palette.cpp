/*
 * The kit's colours and the arithmetic on them: fixed design colours, alpha and premultiplied
 * blends, contrast measured from sRGB luminance, and withContrast, which moves a colour along its
 * HSL lightness until it reaches a given ratio against a background. controlFill, tintedText and
 * whiteTextFill are that call with a fixed background and ratio.
 */
#include "kit/Palette.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace muralis {

namespace Palette {

QColor blue()
{
    return QColor(0x00, 0x7A, 0xFF);
}
QColor green()
{
    return QColor(0x34, 0xC7, 0x59);
}
QColor orange()
{
    return QColor(0xFF, 0x95, 0x00);
}
QColor pink()
{
    return QColor(0xFF, 0x2D, 0x55);
}
QColor gray()
{
    return QColor(0x8E, 0x8E, 0x93);
}
QColor indigo()
{
    return QColor(0x58, 0x56, 0xD6);
}
QColor red()
{
    return QColor(0xFF, 0x3B, 0x30);
}
QColor purple()
{
    return QColor(0xAF, 0x52, 0xDE);
}
QColor cyan()
{
    return QColor(0x32, 0xAD, 0xE6);
}

QColor accent()
{
    return blue();
}
QColor primaryLabel()
{
    return QColor(0, 0, 0, 217);
}
QColor secondaryLabel()
{
    return QColor(60, 60, 67, 217);
}

namespace {
// Secondary text against the primary text colour.
constexpr double kSecondaryTextOpacity = 0.7;
// The dimmest light surface text lies on (a panel over the moving background's
// deepest colour); text that reads there reads on all the lighter ones.
const QColor kDimmestLightSurface(0xdc, 0xdf, 0xe9);
constexpr double kTintedTextContrast = 4.8;
constexpr double kControlFillContrast = 3.4;
} // namespace

QColor controlFill(const QColor& tint)
{
    return withContrast(tint, kDimmestLightSurface, kControlFillContrast);
}

QColor tintedText(const QColor& tint)
{
    return withContrast(tint, kDimmestLightSurface, kTintedTextContrast);
}

void useFieldTextColours(QWidget* field)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, primaryLabel());
    palette.setColor(QPalette::PlaceholderText, secondaryLabel());
    field->setPalette(palette);
}

QColor primaryText(const QWidget* widget)
{
    return widget->palette().color(QPalette::WindowText);
}

QColor secondaryText(const QWidget* widget)
{
    return withOpacity(primaryText(widget), kSecondaryTextOpacity);
}

QColor withOpacity(const QColor& color, double opacity)
{
    QColor result = color;
    // Multiplies the colour's own alpha, so 0.5 on an alpha of 0.8 gives 0.4; the product is
    // clamped to 0..1.
    result.setAlphaF(float(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return result;
}

QColor mix(const QColor& from, const QColor& to, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    // Interpolate premultiplied, so that a fade to a clear colour does not pass through grey.
    const double fa = from.alphaF();
    const double ta = to.alphaF();
    const double a = fa + (ta - fa) * t;
    if (a <= 0.0)
        return QColor(0, 0, 0, 0);
    // Each channel is interpolated premultiplied and divided back by the mixed alpha: from opaque
    // white to clear black at t = 0.5 the alpha is 0.5 and red is (1 - 0.5) / 0.5 = 1, still
    // white.
    auto channel = [&](double f, double c) { return ((f * fa) + ((c * ta) - (f * fa)) * t) / a; };
    QColor result;
    result.setRgbF(float(channel(from.redF(), to.redF())), float(channel(from.greenF(), to.greenF())),
                   float(channel(from.blueF(), to.blueF())), float(a));
    return result;
}

double relativeLuminance(const QColor& color)
{
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Runs from 1 for equal luminances to 21 for white against black; the 0.05 keeps black from
    // dividing by zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor withContrast(const QColor& color, const QColor& against, double ratio)
{
    // The colour is judged as it looks laid over `against`, since a translucent tint lets the
    // background through.
    const QColor opaque = composite(color, against);
    if (contrastRatio(opaque, against) >= ratio)
        return color;
    // Light backgrounds push the colour darker, dark ones lighter.
    const bool darker = relativeLuminance(against) > 0.18;
    QColor hsl = opaque.toHsl();
    float h = 0, s = 0, l = 0;
    hsl.getHslF(&h, &s, &l);
    constexpr float kStep = 0.005f;
    // Steps lightness by 0.005, at most 200 steps, and stops at pure black or white even if the
    // ratio is not reached.
    while (contrastRatio(hsl, against) < ratio && l > 0.0f && l < 1.0f) {
        l = std::clamp(l + (darker ? -kStep : kStep), 0.0f, 1.0f);
        hsl.setHslF(h, s, l);
    }
    return hsl.toRgb();
}

QColor whiteTextFill(const QColor& color)
{
    constexpr double kWhiteTextContrast = 4.7;
    return withContrast(color, Qt::white, kWhiteTextContrast);
}

QColor composite(const QColor& top, const QColor& under)
{
    const QColor t = top.toRgb();
    const QColor u = under.toRgb();
    const double a = t.alphaF();
    // An over blend with the top colour's alpha; the under colour's alpha is ignored and the
    // result is opaque.
    const auto blend = [a](double f, double b) { return f * a + b * (1.0 - a); };
    QColor result;
    result.setRgbF(float(blend(t.redF(), u.redF())), float(blend(t.greenF(), u.greenF())),
                   float(blend(t.blueF(), u.blueF())));
    return result;
}

QFont font(qreal pixelSize, QFont::Weight weight)
{
    QFont f = QApplication::font();
    // The pixel size is rounded to a whole pixel, so 12.5 becomes 13.
    f.setPixelSize(qRound(pixelSize));
    f.setWeight(weight);
    return f;
}

} // namespace Palette

QColor materialColor(Material material)
{
    switch (material) {
    case Material::UltraThin:
        return QColor(255, 255, 255, 90);
    case Material::Thin:
        return QColor(255, 255, 255, 130);
    case Material::Regular:
        return QColor(255, 255, 255, 165);
    case Material::Thick:
        return QColor(255, 255, 255, 200);
    case Material::UnderWindowBackground:
        return QColor(240, 240, 244, 235);
    }
    // Reached only by a value outside the enum's cases; gives the Regular colour.
    return QColor(255, 255, 255, 165);
}

} // namespace muralis
