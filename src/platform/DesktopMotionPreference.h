#pragma once

#include "platform/MotionPreference.h"

#include <QString>

namespace muralis {

// The animation setting of the desktop the program runs on, read once when made:
// on GNOME (and the desktops built on its settings: Unity, Budgie, Cinnamon's
// GNOME keys) the key org.gnome.desktop.interface enable-animations, through
// gsettings run with an argument list; on KDE Plasma the AnimationDurationFactor of
// the [KDE] group in kdeglobals, 0 meaning no animation. Any other desktop, or a
// setting that cannot be read, asks for nothing.
class DesktopMotionPreference final : public MotionPreference {
public:
    // Where the setting is read: the desktop's names as XDG_CURRENT_DESKTOP lists
    // them ("ubuntu:GNOME"), the user's configuration folder (that holds kdeglobals)
    // and the gsettings program.
    struct Sources {
        QString desktop;
        QString configFolder;
        QString gsettings = QStringLiteral("gsettings");

        // This session's: its environment and the user's configuration folder.
        static Sources ofThisSession();
    };

    explicit DesktopMotionPreference(const Sources& sources = Sources::ofThisSession());

    bool reducesMotion() const override { return m_reduces; }

    // KDE's kdeglobals at `path` sets animations to "Instant".
    static bool kdeAnimationsOff(const QString& path);
    // GNOME's switch, read through `gsettings`; none when it cannot be read.
    static bool gnomeAnimationsOff(const QString& gsettings);

private:
    bool m_reduces = false;
};

} // namespace muralis
