#include "kit/SymbolIcon.h"

#include <QCache>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace muralis::SymbolIcon {

QString resourcePath(const QString& name)
{
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

bool exists(const QString& name)
{
    return QFile::exists(resourcePath(name));
}

namespace {
// The renders of the symbols in use are kept; the least recently used go first.
constexpr int kCachedRenders = 256;

int g_renders = 0;

// Only the GUI thread paints, so a plain static cache is enough.
QCache<QString, QPixmap>& renders()
{
    static QCache<QString, QPixmap> cache(kCachedRenders);
    return cache;
}

// The symbol rendered `side` device pixels square, to be shown `logicalSize` pixels square.
QPixmap rendered(const QString& name, int logicalSize, int side, const QColor& color)
{
    QCache<QString, QPixmap>& cache = renders();
    const QString key
        = QStringLiteral("%1|%2|%3|%4").arg(name).arg(logicalSize).arg(side).arg(color.name(QColor::HexArgb));
    if (const QPixmap* hit = cache.object(key))
        return *hit;

    ++g_renders;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(resourcePath(name));
    if (renderer.isValid()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
        // Keep the symbol's coverage, replace its colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    auto* result = new QPixmap(QPixmap::fromImage(image));
    result->setDevicePixelRatio(qreal(side) / logicalSize);
    const QPixmap shown = *result;
    cache.insert(key, result);
    return shown;
}
} // namespace

QPixmap pixmap(const QString& name, int pixelSize, const QColor& color, qreal devicePixelRatio)
{
    const int size = qMax(1, pixelSize);
    return rendered(name, size, qMax(1, qRound(size * devicePixelRatio)), color);
}

void paint(QPainter& painter, const QRectF& rect, const QString& name, qreal pixelSize, const QColor& color)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Render at the device pixels the painter will show, so scaled symbols stay sharp. The
    // render is keyed on that whole number of pixels: a scale animation goes through a few.
    const qreal scale = std::sqrt(std::abs(painter.transform().determinant()));
    const int size = qMax(1, qRound(pixelSize));
    const QPixmap symbol = rendered(name, size, qMax(1, qRound(size * dpr * qMax<qreal>(1.0, scale))), color);
    const QRectF target(rect.center().x() - pixelSize / 2.0, rect.center().y() - pixelSize / 2.0, pixelSize, pixelSize);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, symbol, QRectF(symbol.rect()));
    painter.restore();
}

int renderCount()
{
    return g_renders;
}

void releaseRenders()
{
    renders().clear();
}

} // namespace muralis::SymbolIcon
