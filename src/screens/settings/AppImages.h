#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

namespace muralis {

// The pictures bundled under :/images ("icon", "wechat_qr", "alipay_qr"), loaded
// by name, drawn as SVG or PNG at any size.
namespace AppImages {

// ":/images/<name>.svg" or ".png", whichever is bundled; empty when neither is.
QString resourcePath(const QString& name);
bool exists(const QString& name);
// The picture's own size (its aspect ratio); empty when it is not bundled.
QSize naturalSize(const QString& name);
// The picture scaled to fit `logicalSize` (aspect kept), sharp on `devicePixelRatio`.
// Null when the picture is not bundled. Cached.
QPixmap pixmap(const QString& name, const QSize& logicalSize, qreal devicePixelRatio = 1.0);
// Lets go of the cached pictures; the next call draws them again.
void releaseRenders();

} // namespace AppImages

} // namespace muralis
