#pragma once

#include <QString>

namespace muralis {

// The desktop's clipboard, for the copy buttons.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Replaces whatever the clipboard held with `text`, as plain text.
    virtual void setText(const QString& text) = 0;
};

} // namespace muralis
