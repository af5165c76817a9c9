#pragma once

#include <QList>
#include <QUrl>

namespace muralis {

// Which addresses the program fetches: https, and nothing on the local machine or
// the local network (loopback, private and link-local addresses, "localhost")
// unless the configuration points the catalogue or the web service there (the
// stand-in catalogue for tests and trying by hand); such an origin may be plain
// http too. A redirect is held to the same rule as any address.
class UrlPolicy {
public:
    static bool isFetchable(const QUrl& url);
    // Which addresses may be handed to the browser: http and https.
    static bool isOpenableInBrowser(const QUrl& url);

    // The origins (scheme, host, port) of these addresses are the local ones that may
    // be fetched; empty or remote addresses are ignored. Replaces the earlier list.
    static void allowLocalOrigins(const QList<QUrl>& bases);
    // Test processes talk to servers of their own on 127.0.0.1 everywhere.
    static void allowEveryLocalAddress(bool allow);

    // Whether the host names the local machine or the local network.
    static bool isLocalHost(const QString& host);
    // Same scheme, host and port.
    static bool isSameOrigin(const QUrl& a, const QUrl& b);
};

} // namespace muralis
