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

    QList<QUrl> opened;
    bool fails = false;
};

} // namespace muralis
