#pragma once

#include "platform/Clipboard.h"

#include <QStringList>

namespace muralis {

// Records every text copied, in order.
class FakeClipboard final : public Clipboard {
public:
    void setText(const QString& text) override { copied.append(text); }
    QString text() const { return copied.isEmpty() ? QString() : copied.last(); }

    QStringList copied;
};

} // namespace muralis
