#pragma once

#include "platform/DesktopBackground.h"

#include <QDBusMessage>

namespace muralis {

// KDE Plasma: plasmashell's setWallpaper D-Bus call with the image plugin; the
// file is passed as a call argument, never written into a script.
class PlasmaDesktopBackground final : public DesktopBackground {
public:
    std::optional<QString> setImage(const QString& path, const Displays::Screen& screen) override;

    // The setWallpaper call for the image on the screen; Plasma numbers screens
    // with the main screen first (Screen::mainFirstIndex).
    static QDBusMessage setWallpaperCall(const QString& path, const Displays::Screen& screen);
};

} // namespace muralis
