#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

namespace muralis {

// The line symbols bundled under :/icons, named like the symbols of the design
// ("photo.on.rectangle", "heart.fill"). They are drawn in one colour at any size.
namespace SymbolIcon {

QString resourcePath(const QString& name);
bool exists(const QString& name);

// The symbol as a pixmap of `pixelSize` x `pixelSize` logical pixels, tinted
// with `color`, sharp on the given device pixel ratio. Cached.
QPixmap pixmap(const QString& name, int pixelSize, const QColor& color, qreal devicePixelRatio = 1.0);

// Draws the symbol centred in `rect`, at a size of `pixelSize`, rendered for the
// painter's scale and device pixel ratio.
void paint(QPainter& painter, const QRectF& rect, const QString& name, qreal pixelSize, const QColor& color);

// How many symbol images have been rendered so far (each a miss of the cache).
int renderCount();
// Lets go of the cached renders (a window that closed shows none of them); the
// next paint renders what it needs again.
void releaseRenders();

} // namespace SymbolIcon

} // namespace muralis
