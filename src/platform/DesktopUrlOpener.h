#pragma once

#include "platform/UrlOpener.h"

namespace muralis {

// Opens addresses through the desktop's handlers (xdg-open, the portal).
class DesktopUrlOpener final : public UrlOpener {
public:
    // How long xdg-open may run before the address counts as taken: a browser it
    // started itself may hold it until the browser ends.
    static constexpr int ConfirmTimeoutMs = 5000;

    bool open(const QUrl& url) override;
    // Runs xdg-open with the address as its one argument and reads its exit status:
    // a missing xdg-open, or one that found no program for the address, is a failure.
    void openAndConfirm(const QUrl& url, QObject* context, Opened done) override;
};

} // namespace muralis
