#pragma once

#include "platform/Clipboard.h"

namespace muralis {

// The application's QClipboard.
class QtClipboard final : public Clipboard {
public:
    void setText(const QString& text) override;
};

} // namespace muralis
