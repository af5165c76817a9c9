#pragma once

#include "platform/UrlOpener.h"

#include <QList>

namespace muralis {

// Records the addresses it was asked to open; refuses what the real opener refuses,
// and everything while `fails` is set (a desktop without a browser).
class FakeUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override
    {
        if (!isOpenable(url) || fails)
            return false;
        opened.append(url);
        return true;
    }
    // Answers at once, as open() would.
    void openAndConfirm(const QUrl& url, QObject*, Opened done) override
    {
        const bool ok = open(url);
        if (done)
            done(ok);
    }

    QList<QUrl> opened;
    bool fails = false;
};

} // namespace muralis
