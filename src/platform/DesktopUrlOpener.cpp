#include "platform/DesktopUrlOpener.h"

#include <QDesktopServices>

namespace muralis {

UrlOpener& UrlOpener::shared()
{
    static DesktopUrlOpener opener;
    return opener;
}

bool UrlOpener::isOpenable(const QUrl& url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"file")
        return url.isLocalFile();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool DesktopUrlOpener::open(const QUrl& url)
{
    if (!isOpenable(url))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace muralis
