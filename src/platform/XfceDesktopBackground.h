#pragma once

#include "platform/DesktopBackground.h"

namespace muralis {

// XFCE: the "last-image" of every workspace of the screen's monitor in the
// xfce4-desktop channel, through xfconf-query; xfdesktop applies it live.
class XfceDesktopBackground final : public DesktopBackground {
public:
    std::optional<QString> setImage(const QString& path, const Displays::Screen& screen) override;
};

} // namespace muralis
