#pragma once

#include <QString>
#include <QUrl>

namespace muralis::RemoteAddress {

// True for the addresses the program fetches from outside: https, and plain http
// only to this machine's loopback address (127.0.0.1, as the local test server uses).
bool isFetchable(const QUrl& url);

// Parses an address that came from outside (the catalogue, the update service, a
// record); an empty URL when it is not one the program fetches.
QUrl fetchable(const QString& text);

} // namespace muralis::RemoteAddress
