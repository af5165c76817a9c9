#pragma once

#include "platform/DesktopBackground.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMutex>

namespace muralis {

// KDE Plasma: plasmashell's setWallpaper D-Bus call with the image plugin where
// the shell offers it (Plasma 6), else a desktop script through evaluateScript
// (Plasma 5.27) that writes the image plugin's "Image" on the desktop of the
// screen. The file is always data: a call argument, or a JSON literal in the
// script, never script text. Which call the shell offers is learnt from its
// answer ("no such method") and kept. Thread-safe.
class PlasmaDesktopBackground final : public DesktopBackground {
public:
    explicit PlasmaDesktopBackground(QDBusConnection bus = QDBusConnection::sessionBus());

    std::optional<QString> setImage(const QString& path, const Displays::Screen& screen) override;

    // The setWallpaper call for the image on the screen; Plasma numbers screens
    // with the main screen first (Screen::mainFirstIndex).
    static QDBusMessage setWallpaperCall(const QString& path, const Displays::Screen& screen);
    // The evaluateScript call that shows the image on the screen's desktops.
    static QDBusMessage evaluateScriptCall(const QString& path, const Displays::Screen& screen);
    // The desktop script: its first line alone holds the data, `var muralisImage = `
    // and a JSON array of the file's URI, the screen's number and the top left corner
    // of its place; the rest is fixed.
    static QString imageScript(const QString& path, const Displays::Screen& screen);

private:
    enum class Call { unknown, setWallpaper, evaluateScript };

    QDBusConnection m_bus;
    QMutex m_mutex;
    Call m_call = Call::unknown;
};

} // namespace muralis
