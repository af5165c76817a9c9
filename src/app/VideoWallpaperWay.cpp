#include "app/VideoWallpaperWay.h"

#include "engine/GStreamerVideoWallpaperBackend.h"
#include "platform/Displays.h"
#include "platform/SwayWindowList.h"
#include "platform/WaylandConnection.h"
#include "platform/WaylandWindowList.h"
#include "platform/WindowList.h"
#include "platform/X11VideoDisplay.h"

#include <QCoreApplication>
#include <QDebug>

#include <memory>

namespace muralis {
namespace {

void log(const QString& line)
{
    qInfo().noquote() << QStringLiteral("[VideoWallpaperWay] ") + line;
}

VideoWallpaperWay find()
{
    using Kind = VideoWallpaperWay::Kind;
    // Kept for the whole run: the wallpaper surfaces live on this connection.
    static std::unique_ptr<WaylandConnection> wayland;
    QString waylandProblem;
    wayland = WaylandConnection::open(&waylandProblem);
    if (wayland && wayland->hasLayerShell()) {
        log(QStringLiteral("video wallpaper: layer-shell surfaces on the Wayland compositor at ")
            + qEnvironmentVariable("WAYLAND_DISPLAY") + QStringLiteral(" (")
            + QString::number(wayland->outputs().size()) + QStringLiteral(" outputs)"));
        static GStreamerVideoWallpaperBackend backend(*wayland);
        // sway says which workspace each output shows and where its windows are; other
        // compositors only list their toplevels' states.
        if (const QString sway = qEnvironmentVariable("SWAYSOCK"); !sway.isEmpty()) {
            log(QStringLiteral("covered outputs: what sway shows, from its IPC at ") + sway);
            // Its connections end with the application, after the services.
            static SwayWindowList* windows = new SwayWindowList(sway, Displays::shared(), qApp);
            return {Kind::layerShell, backend, *windows};
        }
        static WaylandWindowList windows(*wayland, Displays::shared());
        return {Kind::layerShell, backend, windows};
    }
    const bool compositorWithoutLayerShell = wayland != nullptr;
    if (wayland) {
        waylandProblem = QStringLiteral("the compositor at ") + qEnvironmentVariable("WAYLAND_DISPLAY")
            + QStringLiteral(" offers no layer shell (zwlr_layer_shell_v1)");
        wayland.reset();
    }

    // Desktop windows on an X connection of their own, whatever Qt runs on: the X
    // server itself, or XWayland beside a compositor without the layer shell (GNOME).
    static std::unique_ptr<X11VideoDisplay> x11;
    QString x11Problem;
    bool x11Answered = false;
    x11 = X11VideoDisplay::open(&x11Problem, &x11Answered);
    if (x11) {
        log(QStringLiteral("video wallpaper: X11 desktop windows on ") + x11->name()
            + QStringLiteral(" (no layer shell: ") + waylandProblem + QStringLiteral(")"));
        static GStreamerVideoWallpaperBackend backend(*x11);
        return {Kind::x11DesktopWindows, backend, WindowList::shared()};
    }

    log(QStringLiteral("video wallpaper: no way to show a video. Looked for the layer shell of a Wayland "
                       "compositor (")
        + waylandProblem + QStringLiteral(") and for X11 desktop windows (") + x11Problem + QStringLiteral(")"));
    // The user learns what was really missing.
    static GStreamerVideoWallpaperBackend backend(x11Answered ? QStringLiteral("video_wallpaper_no_way_x11")
                                                      : compositorWithoutLayerShell
                                                      ? QStringLiteral("video_wallpaper_no_way_wayland")
                                                      : QStringLiteral("video_wallpaper_no_way"));
    return {Kind::none, backend, WindowList::shared()};
}

} // namespace

VideoWallpaperWay VideoWallpaperWay::production()
{
    static const VideoWallpaperWay way = find();
    return way;
}

} // namespace muralis
