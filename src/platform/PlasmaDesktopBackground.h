#pragma once

#include "platform/DesktopBackground.h"

namespace muralis {

// KDE Plasma: plasmashell's setWallpaper D-Bus call with the image plugin; the
// file is passed as a call argument, never written into a script.
class PlasmaDesktopBackground final : public DesktopBackground {
public:
    std::optional<QString> setImage(const QString& path, const Displays::Screen& screen) override;

    // Plasma's number for the screen: 0 for the primary screen, then the others in
    // the system's order. Main thread only.
    static uint plasmaScreenNumber(const QString& outputName);
};

} // namespace muralis
