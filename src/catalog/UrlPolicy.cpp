/*
 * Decides which URLs may be fetched or opened in a browser. Remote hosts must use https, while
 * local hosts (localhost names and local address ranges) are fetchable over http or https only
 * when their origin was allowed through allowLocalOrigins or when allowEveryLocalAddress is on.
 * The allow-list and the switch are process-wide and read and written under one mutex.
 */
#include "catalog/UrlPolicy.h"

#include <QHostAddress>
#include <QMutex>

#include <algorithm>

namespace muralis {

namespace {
QMutex gMutex;
QList<QUrl> gLocalOrigins; // under gMutex
bool gEveryLocalAddress = false;

int portOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

bool isLocalAddress(const QHostAddress& address)
{
    if (address.isLoopback() || address.isLinkLocal() || address.isUniqueLocalUnicast() || address.isNull()
        || address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6)
        return true;
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4); // also an IPv4 address mapped into IPv6
    if (!isV4)
        return false;
    const auto in = [v4](quint32 network, int bits) { return (v4 >> (32 - bits)) == (network >> (32 - bits)); };
    return in(0x0A000000, 8)  // 10.0.0.0/8
        || in(0xAC100000, 12) // 172.16.0.0/12
        || in(0xC0A80000, 16) // 192.168.0.0/16
        || in(0xA9FE0000, 16) // 169.254.0.0/16
        || in(0x7F000000, 8)  // 127.0.0.0/8
        || in(0x64400000, 10) // 100.64.0.0/10, carrier-grade NAT
        || in(0x00000000, 8); // 0.0.0.0/8
}
} // namespace

bool UrlPolicy::isLocalHost(const QString& host)
{
    const QString name = host.toLower();
    // Names other than localhost are not resolved; only a literal address can count as local.
    if (name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost")))
        return true;
    const QHostAddress address(name);
    return !address.isNull() && isLocalAddress(address);
}

bool UrlPolicy::isSameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

bool UrlPolicy::isFetchable(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return false;
    // A remote host must use https; http is allowed only for local hosts.
    if (!isLocalHost(url.host()))
        return scheme == QLatin1String("https");
    QMutexLocker lock(&gMutex);
    if (gEveryLocalAddress)
        return true;
    return std::any_of(gLocalOrigins.cbegin(), gLocalOrigins.cend(),
                       [&url](const QUrl& origin) { return isSameOrigin(origin, url); });
}

bool UrlPolicy::isOpenableInBrowser(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

void UrlPolicy::allowLocalOrigins(const QList<QUrl>& bases)
{
    QList<QUrl> origins;
    for (const QUrl& base : bases) {
        // Remote bases are skipped, so this list can only widen local access.
        if (!base.isValid() || base.host().isEmpty() || !isLocalHost(base.host()))
            continue;
        QUrl origin;
        origin.setScheme(base.scheme().toLower());
        origin.setHost(base.host().toLower());
        origin.setPort(portOf(base));
        origins.append(origin);
    }
    QMutexLocker lock(&gMutex);
    // Replaces the whole list rather than adding to it.
    gLocalOrigins = origins;
}

void UrlPolicy::allowEveryLocalAddress(bool allow)
{
    QMutexLocker lock(&gMutex);
    gEveryLocalAddress = allow;
}

} // namespace muralis
