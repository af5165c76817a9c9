#pragma once

#include <QUrl>

namespace muralis {

// Which addresses the program fetches: https only, and plain http to the local
// machine (127.0.0.1, ::1, localhost), where the tests run their server.
class UrlPolicy {
public:
    static bool isFetchable(const QUrl& url);
    // Which addresses may be handed to the browser: http and https.
    static bool isOpenableInBrowser(const QUrl& url);
};

} // namespace muralis
