#pragma once

#include "platform/DesktopBackground.h"

namespace muralis {

// XFCE: the "last-image" of every workspace of the screen's monitor in the
// xfce4-desktop channel, through xfconf-query; xfdesktop applies it live.
class XfceDesktopBackground final : public DesktopBackground {
public:
    std::optional<QString> setImage(const QString& path, const Displays::Screen& screen) override;
    // xfconf keeps text: a name that is not valid UTF-8 cannot be written there.
    std::optional<QString> refusesFile(const QString& path) const override;
};

} // namespace muralis
