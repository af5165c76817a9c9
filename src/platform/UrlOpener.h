#pragma once

#include <QUrl>

#include <functional>

class QObject;

namespace muralis {

// Opens an address in the user's browser (or a local file in its application).
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // Opens `url` when its scheme is http, https or file; returns false when the
    // address was refused or the desktop could not open it.
    virtual bool open(const QUrl& url) = 0;

    // Opens `url` as open() does and tells whether a program really took it: `done`
    // runs once, on the calling thread, unless `context` is gone by then.
    using Opened = std::function<void(bool opened)>;
    virtual void openAndConfirm(const QUrl& url, QObject* context, Opened done) = 0;

    // The schemes the program ever hands to the desktop.
    static bool isOpenable(const QUrl& url);
};

} // namespace muralis
