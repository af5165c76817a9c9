#include "platform/DesktopBackground.h"

#include "platform/GnomeDesktopBackground.h"
#include "platform/PlasmaDesktopBackground.h"
#include "platform/SwayDesktopBackground.h"
#include "platform/SwaybgDesktopBackground.h"
#include "platform/X11RootBackground.h"
#include "platform/XfceDesktopBackground.h"

#include <QGuiApplication>

namespace muralis {
namespace {

// A session where the program knows no way to change the desktop image (no
// display at all, or one it cannot tell).
class UnsupportedDesktopBackground final : public DesktopBackground {
public:
    explicit UnsupportedDesktopBackground(QString desktop) : m_desktop(std::move(desktop)) {}
    std::optional<QString> setImage(const QString&, const Displays::Screen&) override
    {
        return QStringLiteral("this desktop (%1) offers no way to change its background")
            .arg(m_desktop.isEmpty() ? QStringLiteral("unknown") : m_desktop);
    }

private:
    QString m_desktop;
};

} // namespace

std::unique_ptr<DesktopBackground> DesktopBackground::forDesktop(const QString& currentDesktop,
                                                                 const QString& platformName, const QString& swaySocket,
                                                                 const QString& waylandDisplay)
{
    // XDG_CURRENT_DESKTOP lists names, most specific first ("ubuntu:GNOME").
    const QStringList names = currentDesktop.toLower().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& name : names) {
        if (name == QLatin1String("kde"))
            return std::make_unique<PlasmaDesktopBackground>();
        if (name == QLatin1String("gnome") || name == QLatin1String("gnome-classic")
            || name == QLatin1String("gnome-flashback") || name == QLatin1String("ubuntu")
            || name == QLatin1String("unity") || name == QLatin1String("budgie"))
            return std::make_unique<GnomeDesktopBackground>();
        if (name == QLatin1String("xfce"))
            return std::make_unique<XfceDesktopBackground>();
    }
    // SWAYSOCK may be left over from a sway session in the environment of another
    // compositor started from it; a desktop name that is not sway's wins.
    if (!swaySocket.isEmpty() && (names.isEmpty() || names.contains(QLatin1String("sway"))))
        return std::make_unique<SwayDesktopBackground>(swaySocket);
    // Under XWayland too: the root window is not what a Wayland compositor shows.
    if (!waylandDisplay.isEmpty())
        return std::make_unique<SwaybgDesktopBackground>(waylandDisplay);
    if (platformName == QLatin1String("xcb"))
        return std::make_unique<X11RootBackground>();
    return std::make_unique<UnsupportedDesktopBackground>(currentDesktop);
}

std::unique_ptr<DesktopBackground> DesktopBackground::forThisDesktop()
{
    return forDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), QGuiApplication::platformName(),
                      qEnvironmentVariable("SWAYSOCK"), qEnvironmentVariable("WAYLAND_DISPLAY"));
}

} // namespace muralis
