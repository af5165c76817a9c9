#pragma once

#include "platform/Clipboard.h"

#include <QStringList>

namespace muralis {

// Records every text put on the clipboard; `text()` is what it holds now.
class FakeClipboard final : public Clipboard {
public:
    void setText(const QString& text) override { written.append(text); }

    QString text() const { return written.isEmpty() ? QString() : written.last(); }

    QStringList written;
};

} // namespace muralis
