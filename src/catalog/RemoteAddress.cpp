/*
 * Accepts only valid absolute addresses with a host, over https, or over http solely to host
 * 127.0.0.1.
 */
#include "catalog/RemoteAddress.h"

namespace muralis::RemoteAddress {

bool isFetchable(const QUrl& url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    return scheme == u"http" && url.host() == u"127.0.0.1";
}

QUrl fetchable(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // StrictMode leaves a malformed address invalid, so isFetchable rejects it.
    const QUrl url(trimmed, QUrl::StrictMode);
    return isFetchable(url) ? url : QUrl();
}

} // namespace muralis::RemoteAddress
