#pragma once

#include "platform/MotionPreference.h"

#include <QString>

#include <optional>

class QFileSystemWatcher;
class QProcess;

namespace muralis {

// The animation setting of the desktop the program runs on, read when made and
// followed from then on: on GNOME (and the desktops built on its settings: Unity,
// Budgie, Cinnamon's GNOME keys) the key org.gnome.desktop.interface
// enable-animations, read through gsettings run with an argument list and followed
// through "gsettings monitor", which prints each change; on KDE Plasma the
// AnimationDurationFactor of the [KDE] group in kdeglobals, 0 meaning no
// animation, read again whenever the file (or the folder that holds it: KDE
// replaces the file when it writes) changes. Any other desktop, or a setting that
// cannot be read, asks for nothing. A monitor that ends leaves the last value.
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
    ~DesktopMotionPreference() override;

    bool reducesMotion() const override { return m_reduces; }

    // KDE's kdeglobals at `path` sets animations to "Instant".
    static bool kdeAnimationsOff(const QString& path);
    // GNOME's switch, read through `gsettings`; none when it cannot be read.
    static bool gnomeAnimationsOff(const QString& gsettings);

    // The value a line of "gsettings monitor" gives ("enable-animations: false"):
    // true when it turns animations off, false when on, none for another line.
    static std::optional<bool> gnomeMonitorLine(const QByteArray& line);

private:
    void followKde(const QString& path);
    void followGnome(const QString& gsettings);
    void setReduces(bool reduces);

    bool m_reduces = false;
    QFileSystemWatcher* m_watcher = nullptr;
    QProcess* m_monitor = nullptr;
};

} // namespace muralis
