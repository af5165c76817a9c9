/*
 * Gives the program's icon: the icon theme's entry named after the application id when the theme
 * has one, else the bundled SVG drawn into one QIcon at each listed pixel size.
 */
#include "app/AppIcon.h"

#include "platform/AppIdentity.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace muralis {

namespace {
constexpr auto kBundledIcon = ":/images/icon.svg";
constexpr int kPixelSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
} // namespace

QIcon bundledAppIcon()
{
    QSvgRenderer renderer(QString::fromLatin1(kBundledIcon));
    // An SVG that is missing or cannot be parsed gives an empty icon instead of blank pixmaps.
    if (!renderer.isValid())
        return {};
    QIcon icon;
    for (const int size : kPixelSizes) {
        QPixmap pixmap(size, size);
        // A new QPixmap's contents are undefined, so it is cleared to transparent before the SVG
        // is painted over it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon appIcon()
{
    const QString name = AppIdentity::id();
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return bundledAppIcon();
}

} // namespace muralis
