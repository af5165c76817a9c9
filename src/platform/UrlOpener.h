#pragma once

#include <QUrl>

namespace muralis {

// Opens an address in the user's browser (or a local file in its application).
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // The desktop's opener.
    static UrlOpener& shared();

    // Opens `url` when its scheme is http, https or file; returns false when the
    // address was refused or the desktop could not open it.
    virtual bool open(const QUrl& url) = 0;

    // The schemes the program ever hands to the desktop.
    static bool isOpenable(const QUrl& url);
};

} // namespace muralis
