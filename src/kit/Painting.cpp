/*
 * Drawing helpers for the kit: rounded paths, cover-cropping of images, cached drop shadows, the
 * card rim and symbols drawn as paths. paintShadow passes its colour through shadowTint and rounds
 * size and blur to device pixels, then keys a QPixmapCache entry on those rounded values, so it
 * renders only on a miss, counted in g_shadowRenders; shadowMargin gives the room callers reserve
 * around the shape.
 */
#include "kit/Painting.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QtMath>

#include <cmath>

namespace muralis::Painting {

QImage coverImage(const QImage& image, const QSize& size)
{
    if (size.isEmpty() || image.isNull() || image.size() == size)
        return image;
    // The crop is the largest box of `size`'s proportions that fits the image: for a 400x200 image
    // and a 100x100 size it is 200x200 at (100, 0), then scaled down to 100x100.
    const QSize cropSize = size.scaled(image.size(), Qt::KeepAspectRatio);
    const QRect crop(QPoint((image.width() - cropSize.width()) / 2, (image.height() - cropSize.height()) / 2),
                     cropSize);
    if (crop.isEmpty())
        return image;
    const QImage cropped = crop.size() == image.size() ? image : image.copy(crop);
    return cropped.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    // The radius is capped at half the shorter side, so a 40x20 rect asked for radius 16 gets 10
    // and its short ends become full semicircles.
    const qreal r = std::min({radius, rect.width() / 2.0, rect.height() / 2.0});
    path.addRoundedRect(rect, r, r);
    return path;
}

namespace {
// Shadows are cached as images. Their inputs are animated on hover, so each is
// rounded to a coarse grid first: an animation then goes through a few images and
// repeats of it reuse them. The alpha is met exactly by the opacity the image is
// drawn with; the steps of the channels do not show in a soft shadow.
constexpr int kChannelStep = 16;
constexpr int kAlphaStep = 16;

int stepped(int value, int step)
{
    // Rounds to the nearest multiple of `step`, capped at 255: 100 gives 96, while 250 rounds to
    // 256 and is cut to 255.
    return std::min(255, int(std::lround(double(value) / step)) * step);
}

// `value` logical pixels, rounded to whole device pixels.
qreal onDevicePixels(qreal value, qreal dpr)
{
    return std::round(value * dpr) / dpr;
}

int g_shadowRenders = 0;
} // namespace

ShadowTint shadowTint(const QColor& color)
{
    const QColor rgb = color.toRgb();
    // The image's alpha is the step at or above the colour's, so the opacity stays at most 1.
    const int alpha = std::min(255, (rgb.alpha() + kAlphaStep - 1) / kAlphaStep * kAlphaStep);
    const QColor image(stepped(rgb.red(), kChannelStep), stepped(rgb.green(), kChannelStep),
                       stepped(rgb.blue(), kChannelStep), alpha);
    // For alpha 100 the image alpha is 112 and the opacity 100/112, about 0.89; a clear colour
    // gets opacity 0 instead of a division by zero.
    return {image, alpha == 0 ? 0.0 : qreal(rgb.alpha()) / alpha};
}

int shadowRenderCount()
{
    return g_shadowRenders;
}

void paintShadow(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QColor& requestedColor,
                 qreal requestedBlur, const QPointF& requestedOffset)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const ShadowTint tint = shadowTint(requestedColor);
    const QColor& color = tint.image;
    const qreal blurRadius = onDevicePixels(requestedBlur, dpr);
    const QSizeF size(onDevicePixels(rect.width(), dpr), onDevicePixels(rect.height(), dpr));
    // The offset is rounded to whole logical pixels, not device pixels, so it enters the key as
    // integers.
    const QPointF offset(std::round(requestedOffset.x()), std::round(requestedOffset.y()));
    if (color.alpha() == 0 || blurRadius <= 0 || size.isEmpty())
        return;
    // Two pixels of slack beyond shadowMargin; the same m places the shape in the image and the
    // image on the painter, so the two stay aligned.
    const qreal m = shadowMargin(blurRadius, offset) + 2;
    // Every input that shapes the image goes into the key in its rounded form, so requests that
    // round alike share one pixmap.
    const QString key = QStringLiteral("shadow|%1x%2|%3|%4|%5|%6,%7|%8")
                            .arg(qRound(size.width() * dpr))
                            .arg(qRound(size.height() * dpr))
                            .arg(cornerRadius, 0, 'f', 1)
                            .arg(color.rgba(), 0, 16)
                            .arg(qRound(blurRadius * dpr))
                            .arg(int(offset.x()))
                            .arg(int(offset.y()))
                            .arg(dpr);
    QPixmap shadow;
    if (!QPixmapCache::find(key, &shadow)) {
        ++g_shadowRenders;
        const QSizeF logical = size + QSizeF(2 * m, 2 * m);
        QImage image(qCeil(logical.width() * dpr), qCeil(logical.height() * dpr), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF shape(QPointF(m, m), size);
        // A stack of widening, fading outlines approximates a gaussian blur.
        const int steps = std::clamp(int(std::ceil(blurRadius / 2.0)), 3, 10);
        const QRectF base = shape.translated(offset);
        // Each layer carries 1/steps of the alpha and all of them cover the middle, so opacity
        // builds toward the shape and fades out at the widest spread.
        for (int i = steps; i >= 1; --i) {
            const qreal spread = blurRadius * (qreal(i) / steps) * 0.6;
            QColor c = color;
            c.setAlphaF(float(color.alphaF() / steps));
            p.setBrush(c);
            p.drawPath(roundedRect(base.adjusted(-spread, -spread, spread, spread), cornerRadius + spread));
        }
        // Like a window shadow, it shows only outside the shape, so translucent shapes stay clean.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setBrush(Qt::black);
        // With the Clear mode this erases the unshifted shape, not the offset one, so the shadow
        // stops at the card's own edge.
        p.drawPath(roundedRect(shape, cornerRadius));
        p.end();
        shadow = QPixmap::fromImage(image);
        QPixmapCache::insert(key, shadow);
    }
    const qreal opacity = painter.opacity();
    // The painter's opacity is multiplied, not replaced, and restored afterwards, so a faded
    // painter fades the shadow too.
    painter.setOpacity(opacity * tint.opacity);
    // The shape sits at (m, m) inside the image, so drawing the image m up and left lands the
    // shape on `rect`.
    painter.drawPixmap(QPointF(rect.left() - m, rect.top() - m), shadow);
    painter.setOpacity(opacity);
}

void paintCardRim(QPainter& painter, const QRectF& rect, qreal cornerRadius)
{
    constexpr qreal kRimWidth = 1.5;
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0.0, QColor(255, 255, 255, int(0.3 * 255)));
    gradient.setColorAt(0.5, QColor(255, 255, 255, 0));
    gradient.setColorAt(1.0, QColor(0, 0, 0, int(0.1 * 255)));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(gradient), kRimWidth));
    // Half the pen width in, so the whole stroke falls inside `rect`; the radius shrinks by the
    // same amount to stay concentric with the card's corner.
    const qreal inset = kRimWidth / 2;
    painter.drawPath(roundedRect(rect.adjusted(inset, inset, -inset, -inset), cornerRadius - inset));
    painter.restore();
}

qreal shadowMargin(qreal blurRadius, const QPointF& offset)
{
    // The 0.6 matches the widest layer's spread in paintShadow; the larger offset component and
    // one pixel are added. A blur of 20 with offset (0, 4) needs 12 + 4 + 1 = 17.
    return blurRadius * 0.6 + std::max(std::abs(offset.x()), std::abs(offset.y())) + 1.0;
}

QSizeF symbolSize(DrawnSymbol symbol, qreal fontPixelSize)
{
    switch (symbol) {
    case DrawnSymbol::warningTriangleFilled:
        return {fontPixelSize * 1.15, fontPixelSize};
    case DrawnSymbol::checkmark:
        return {fontPixelSize * 0.95, fontPixelSize * 0.85};
    case DrawnSymbol::chevronDown:
        return {fontPixelSize * 1.1, fontPixelSize * 0.65};
    }
    // Reached only by a value outside the enum's cases; gives a square of the font size.
    return {fontPixelSize, fontPixelSize};
}

void paintSymbol(QPainter& painter, DrawnSymbol symbol, const QRectF& rect, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = rect.width(), h = rect.height();
    const QPointF o = rect.topLeft();
    switch (symbol) {
    case DrawnSymbol::warningTriangleFilled: {
        QPainterPath triangle;
        triangle.moveTo(o + QPointF(w / 2, 0));
        triangle.lineTo(o + QPointF(w, h));
        triangle.lineTo(o + QPointF(0, h));
        triangle.closeSubpath();
        // Round the corners by stroking the outline with round joins.
        QPainterPathStroker stroker;
        // The stroke reaches h*0.08 to each side, as far as the inner triangle was pulled in, so
        // uniting the two gives back about the full outline with rounded corners.
        stroker.setWidth(h * 0.16);
        stroker.setJoinStyle(Qt::RoundJoin);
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
        // Subtracting makes the mark a hole, so whatever lies under the symbol shows through it.
        painter.fillPath(shape.subtracted(mark), color);
        break;
    }
    case DrawnSymbol::checkmark: {
        QPen pen(color, h * 0.16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        QPainterPath path;
        path.moveTo(o + QPointF(w * 0.1, h * 0.55));
        path.lineTo(o + QPointF(w * 0.4, h * 0.88));
        path.lineTo(o + QPointF(w * 0.92, h * 0.1));
        painter.drawPath(path);
        break;
    }
    case DrawnSymbol::chevronDown: {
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

} // namespace muralis::Painting
