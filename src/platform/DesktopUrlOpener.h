#pragma once

#include "platform/UrlOpener.h"

namespace muralis {

// Opens addresses through the desktop's handlers (xdg-open, the portal).
class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override;
};

} // namespace muralis
