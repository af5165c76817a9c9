/*
 * Shared drawing helpers: text colours taken from the palette, a damped-spring easing curve with a
 * duration long enough for it to settle, cached blurred drop shadows of rounded rectangles, and
 * three drawn symbols. paintShadow asks makeShadow for an image: a rounded-rect mask whose alpha
 * is blurred by three box passes, with a margin of shadowReach on every side. It caches that image
 * by size, corner, tint and radius, and draws it shifted back by that margin.
 */
#include "app/components/ComponentStyle.h"

#include "app/components/Painting.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <cmath>
#include <vector>

namespace muralis::ComponentStyle {

namespace {
// A spring animation runs this many response periods, after which it has settled
// to well under a percent of its travel for the damping fractions in use.
constexpr qreal kSpringPeriods = 1.2;

// The response of a damped spring released toward 1, spread over kSpringPeriods periods as
// progress runs from 0 to 1. It is a template so that the damping is fixed at compile time and the
// function can be passed as a plain pointer to QEasingCurve::setCustomType.
template <int DampingPercent>
qreal springEase(qreal progress)
{
    // Ends exactly on 1, because the oscillation has not fully died out by then.
    if (progress >= 1.0)
        return 1.0;
    // zeta must stay below 1 for the square root to be real; only 70 and 80 are instantiated.
    constexpr qreal zeta = DampingPercent / 100.0;
    const qreal theta = 2.0 * M_PI * kSpringPeriods * progress;
    const qreal root = std::sqrt(1.0 - zeta * zeta);
    // At theta 0 this gives 1 - 1·(1 + 0) = 0, so the curve starts at its origin.
    return 1.0 - std::exp(-zeta * theta) * (std::cos(theta * root) + zeta / root * std::sin(theta * root));
}

// Three box blurs in a row come close to a Gaussian blur.
void boxBlurAlpha(std::vector<float>& alpha, int width, int height, int box)
{
    // The window is x-half..x+half. For box 5 that is x-2..x+2, and pixels outside the image count
    // as 0, so the edges fade out.
    const int half = box / 2;
    std::vector<float> line(std::max(width, height));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y) {
            float sum = 0;
            // Primes the running sum with the window centred on x = 0.
            for (int x = -half; x <= half; ++x)
                sum += (x >= 0 && x < width) ? alpha[std::size_t(y * width + x)] : 0.f;
            // Sliding window: after writing x, the pixel x-half is dropped and x+half+1 is added,
            // so each row costs O(width) whatever the box size.
            for (int x = 0; x < width; ++x) {
                line[std::size_t(x)] = sum / float(box);
                const int out = x - half, in = x + half + 1;
                if (out >= 0)
                    sum -= alpha[std::size_t(y * width + out)];
                if (in < width)
                    sum += alpha[std::size_t(y * width + in)];
            }
            // Written back only after the whole row is done, because the running sum must read
            // unblurred values.
            std::copy(line.begin(), line.begin() + width, alpha.begin() + y * width);
        }
        // The same pass down the columns. Columns are strided, so they are written back element by
        // element.
        for (int x = 0; x < width; ++x) {
            float sum = 0;
            for (int y = -half; y <= half; ++y)
                sum += (y >= 0 && y < height) ? alpha[std::size_t(y * width + x)] : 0.f;
            for (int y = 0; y < height; ++y) {
                line[std::size_t(y)] = sum / float(box);
                const int out = y - half, in = y + half + 1;
                if (out >= 0)
                    sum -= alpha[std::size_t(out * width + x)];
                if (in < height)
                    sum += alpha[std::size_t(in * width + x)];
            }
            for (int y = 0; y < height; ++y)
                alpha[std::size_t(y * width + x)] = line[std::size_t(y)];
        }
    }
}

QImage makeShadow(QSize size, qreal cornerRadius, const QColor& color, qreal radius)
{
    // A shadow radius is read as twice the blur's standard deviation.
    const qreal sigma = radius / 2.0;
    // A box of width w has variance (w²-1)/12, so three of them give σ² when w = sqrt(4σ²+1). The
    // `| 1` forces the width odd. Radius 8: σ is 4, sqrt(65) ≈ 8.06 rounds to 8, which becomes 9.
    const int box = std::max(1, int(std::lround(std::sqrt(4.0 * sigma * sigma + 1.0)))) | 1;
    const int reach = shadowReach(radius);
    // The mask has a margin of reach on every side, so the blur spreads into it instead of being
    // cut off.
    const int width = size.width() + 2 * reach, height = size.height() + 2 * reach;

    QImage mask(width, height, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(reach, reach, size.width(), size.height()), cornerRadius, cornerRadius);
    }
    // Float coverage from 0 to 1 keeps the repeated averaging from losing precision to 8-bit
    // rounding.
    std::vector<float> alpha(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < width; ++x)
            alpha[std::size_t(y * width + x)] = row[x] / 255.f;
    }
    boxBlurAlpha(alpha, width, height, box);

    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The colour's own alpha scales the blurred coverage: 0.5 coverage at alpha 0.4 gives
            // 0.2, which is stored as 51.
            const qreal a = alpha[std::size_t(y * width + x)] * color.alphaF();
            // The image format is premultiplied, so the colour channels are scaled by the alpha as
            // well.
            row[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), int(std::lround(a * 255))));
        }
    }
    return shadow;
}
} // namespace

QColor primaryColor(const QWidget* widget)
{
    return widget->palette().color(QPalette::WindowText);
}

QColor secondaryColor(const QWidget* widget)
{
    QColor color = primaryColor(widget);
    // Opaque text gets alpha 0.5; text that is already at 0.5 gets 0.25.
    color.setAlphaF(color.alphaF() * kSecondaryOpacity);
    return color;
}

QEasingCurve springCurve(qreal dampingFraction)
{
    QEasingCurve curve;
    // Only two curves exist: a request of 0.6 uses springEase<70>, and 0.8 uses springEase<80>.
    if (dampingFraction <= 0.75)
        curve.setCustomType(&springEase<70>);
    else
        curve.setCustomType(&springEase<80>);
    return curve;
}

int springDuration(qreal responseSeconds)
{
    // Uses the same kSpringPeriods as springEase, so progress reaches 1 at the end: a response of
    // 0.6 s gives 720 ms.
    return int(std::lround(responseSeconds * kSpringPeriods * 1000.0));
}

int shadowReach(qreal radius)
{
    // With σ = radius/2, 1.5·radius is three standard deviations, plus one pixel. Radius 8 reaches
    // 13.
    return int(std::ceil(radius * 1.5)) + 1;
}

void paintShadow(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QColor& requestedColor,
                 qreal requestedRadius, QPointF offset)
{
    // Shared by all callers; it holds at most 16 images, and QCache owns and frees the ones it
    // drops.
    static QCache<QString, QImage> cache(16);
    const QSize size = rect.size().toSize();
    if (size.isEmpty())
        return;
    // Whole pixels and coarse colour steps: an animated shadow goes through a few cached images.
    const Painting::ShadowTint tint = Painting::shadowTint(requestedColor);
    const QColor& color = tint.image;
    // Rounded so that nearby radii share one cache entry.
    const qreal radius = std::round(requestedRadius);
    const QString key = QStringLiteral("%1x%2/%3/%4/%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(cornerRadius)
                            .arg(color.rgba())
                            .arg(radius);
    QImage* image = cache.object(key);
    if (!image) {
        image = new QImage(makeShadow(size, cornerRadius, color, radius));
        cache.insert(key, image);
    }
    // The image includes its margin, so it is placed reach pixels up and left of the target.
    const int reach = shadowReach(radius);
    const qreal opacity = painter.opacity();
    // Multiplied into the caller's opacity and then restored, so the painter is left as it was
    // found.
    painter.setOpacity(opacity * tint.opacity);
    painter.drawImage(rect.topLeft() + offset - QPointF(reach, reach), *image);
    painter.setOpacity(opacity);
}

QSizeF symbolSize(Symbol symbol, qreal fontPixelSize)
{
    // Width and height as fractions of the font size; a value outside the enum falls back to a
    // square.
    switch (symbol) {
    case Symbol::warningTriangleFilled:
        return {fontPixelSize * 1.15, fontPixelSize};
    case Symbol::checkmark:
        return {fontPixelSize * 0.95, fontPixelSize * 0.85};
    case Symbol::chevronDown:
        return {fontPixelSize * 1.1, fontPixelSize * 0.65};
    }
    return {fontPixelSize, fontPixelSize};
}

void paintSymbol(QPainter& painter, Symbol symbol, const QRectF& rect, const QColor& color)
{
    // save and restore keep the pen and antialiasing from leaking to the caller.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = rect.width(), h = rect.height();
    const QPointF o = rect.topLeft();
    switch (symbol) {
    case Symbol::warningTriangleFilled: {
        QPainterPath triangle;
        triangle.moveTo(o + QPointF(w / 2, 0));
        triangle.lineTo(o + QPointF(w, h));
        triangle.lineTo(o + QPointF(0, h));
        triangle.closeSubpath();
        // Round the corners by stroking the outline with round joins.
        QPainterPathStroker stroker;
        stroker.setWidth(h * 0.16);
        stroker.setJoinStyle(Qt::RoundJoin);
        // The triangle is pulled in by shrink, which equals half the stroke width (0.16h / 2). The
        // rounded outline that the stroke adds back therefore stays about inside rect.
        const qreal shrink = h * 0.08;
        QPainterPath inner;
        inner.moveTo(o + QPointF(w / 2, shrink * 1.6));
        inner.lineTo(o + QPointF(w - shrink * 1.2, h - shrink));
        inner.lineTo(o + QPointF(shrink * 1.2, h - shrink));
        inner.closeSubpath();
        QPainterPath shape = inner.united(stroker.createStroke(inner));
        // The exclamation mark is cut out of the triangle.
        const qreal barWidth = w * 0.12;
        QPainterPath mark;
        mark.addRoundedRect(QRectF(o.x() + w / 2 - barWidth / 2, o.y() + h * 0.34, barWidth, h * 0.34), barWidth / 2,
                            barWidth / 2);
        mark.addEllipse(QPointF(o.x() + w / 2, o.y() + h * 0.8), barWidth * 0.62, barWidth * 0.62);
        // Subtracting the mark leaves a hole, so the background shows through the exclamation
        // mark.
        painter.fillPath(shape.subtracted(mark), color);
        break;
    }
    case Symbol::checkmark: {
        // The checkmark and the chevron are stroked open paths with round caps, not filled shapes.
        QPen pen(color, h * 0.16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        QPainterPath path;
        path.moveTo(o + QPointF(w * 0.1, h * 0.55));
        path.lineTo(o + QPointF(w * 0.4, h * 0.88));
        path.lineTo(o + QPointF(w * 0.92, h * 0.1));
        painter.drawPath(path);
        break;
    }
    case Symbol::chevronDown: {
        QPen pen(color, h * 0.25, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        QPainterPath path;
        path.moveTo(o + QPointF(w * 0.12, h * 0.18));
        path.lineTo(o + QPointF(w * 0.5, h * 0.82));
        path.lineTo(o + QPointF(w * 0.88, h * 0.18));
        painter.drawPath(path);
        break;
    }
    }
    painter.restore();
}

} // namespace muralis::ComponentStyle
