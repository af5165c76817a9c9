#pragma once

#include <QString>

namespace muralis {

// The system clipboard.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // The real one: the desktop's clipboard through Qt. Main thread only.
    static Clipboard& shared();

    // Replaces whatever the clipboard held with `text`, as plain text.
    virtual void setText(const QString& text) = 0;
};

} // namespace muralis
