#pragma once

#include "platform/UrlOpener.h"

#include <QList>

namespace muralis {

// Records the addresses it was asked to open; refuses what the real opener refuses.
class FakeUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override
    {
        if (!isOpenable(url))
            return false;
        opened.append(url);
        return true;
    }

    QList<QUrl> opened;
};

} // namespace muralis
