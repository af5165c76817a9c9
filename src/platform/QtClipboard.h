#pragma once

#include "platform/Clipboard.h"

namespace muralis {

// The clipboard of the display the program runs on, through QClipboard.
class QtClipboard final : public Clipboard {
public:
    void setText(const QString& text) override;
};

} // namespace muralis
