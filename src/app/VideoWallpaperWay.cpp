#include "app/VideoWallpaperWay.h"

#include "base/LogCategories.h"
#include "engine/GStreamerVideoWallpaperBackend.h"
#include "platform/Displays.h"
#include "platform/GnomeShellWindowList.h"
#include "platform/KWinWindowList.h"
#include "platform/SwayWindowList.h"
#include "platform/WaylandConnection.h"
#include "platform/WaylandWindowList.h"
#include "platform/WindowList.h"
#include "platform/X11Support.h"
#include "platform/X11VideoDisplay.h"
#include "platform/X11WindowList.h"

namespace muralis {

namespace {

bool onPlasma()
{
    const QStringList names = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower().split(QLatin1Char(':'));
    return names.contains(QLatin1String("kde"));
}

} // namespace

VideoWallpaperWay::VideoWallpaperWay(Displays& displays, Scheduler& scheduler)
{
    m_hidesDesktopIcons = onPlasma();
    QString waylandProblem;
    m_wayland = WaylandConnection::open(&waylandProblem);
    if (m_wayland && m_wayland->hasLayerShell()) {
        qCInfo(lcVideo).noquote() << "video wallpaper: layer-shell surfaces on the Wayland compositor at"
                                  << qEnvironmentVariable("WAYLAND_DISPLAY")
                                  << QStringLiteral("(") + QString::number(m_wayland->outputs().size())
                + QStringLiteral(" outputs)");
        m_kind = Kind::layerShell;
        m_backend = std::make_unique<GStreamerVideoWallpaperBackend>(scheduler, *m_wayland);
        // sway says which workspace each output shows and where its windows are; other
        // compositors only list their toplevels' states.
        if (const QString sway = qEnvironmentVariable("SWAYSOCK"); !sway.isEmpty()) {
            qCInfo(lcVideo).noquote() << "covered outputs: what sway shows, from its IPC at" << sway;
            m_windows = std::make_unique<SwayWindowList>(sway, displays);
        } else if (!m_wayland->hasToplevelList() && KWinWindowList::offeredOn(QDBusConnection::sessionBus())) {
            // KWin lists its windows to no other program: a script of ours inside it tells them.
            qCInfo(lcVideo).noquote() << "covered outputs: the windows KWin reports to a script of ours";
            m_windows = std::make_unique<KWinWindowList>(QDBusConnection::sessionBus(), displays);
        } else {
            m_windows = std::make_unique<WaylandWindowList>(*m_wayland, displays);
        }
        return;
    }
    const bool compositorWithoutLayerShell = m_wayland != nullptr;
    if (m_wayland) {
        waylandProblem = QStringLiteral("the compositor at ") + qEnvironmentVariable("WAYLAND_DISPLAY")
            + QStringLiteral(" offers no layer shell (zwlr_layer_shell_v1)");
        m_wayland.reset();
    }

    // Desktop windows on an X connection of their own, whatever Qt runs on: the X
    // server itself, or XWayland beside a compositor without the layer shell (GNOME).
    m_windows = std::make_unique<X11WindowList>();
    QString x11Problem;
    bool x11Answered = false;
    m_x11 = X11VideoDisplay::open(&x11Problem, &x11Answered);
    if (m_x11) {
        qCInfo(lcVideo).noquote() << "video wallpaper: X11 desktop windows on" << m_x11->name()
                                  << QStringLiteral("(no layer shell: ") + waylandProblem + QStringLiteral(")");
        m_kind = Kind::x11DesktopWindows;
        m_backend = std::make_unique<GStreamerVideoWallpaperBackend>(scheduler, *m_x11);
        // Where Qt runs on another platform, the windows that cover the video are
        // XWayland's: read over a connection of the window list's own.
        if (!x11::connection()) {
            if (std::unique_ptr<X11WindowList> own = X11WindowList::withOwnConnection()) {
                qCInfo(lcVideo).noquote() << QStringLiteral("covered outputs: the X11 windows on ") + m_x11->name()
                        + QStringLiteral(", over a connection of their own");
                m_windows = std::move(own);
            }
        }
        // GNOME Shell on Wayland lists its native windows to nobody but its extensions:
        // the program's own reports them, the X11 list standing in while it does not.
        if (compositorWithoutLayerShell
            && qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':').contains(QLatin1String("GNOME"))) {
            qCInfo(lcVideo).noquote() << "covered outputs: GNOME Shell's windows, from the program's shell extension";
            auto shell = std::make_unique<GnomeShellWindowList>(QDBusConnection::sessionBus(), std::move(m_windows));
            m_gnomeShell = shell.get();
            m_windows = std::move(shell);
        }
        return;
    }

    m_hidesDesktopIcons = false;
    qCWarning(lcVideo).noquote() << QStringLiteral(
                                        "video wallpaper: no way to show a video. Looked for the layer shell "
                                        "of a Wayland compositor (")
            + waylandProblem + QStringLiteral(") and for X11 desktop windows (") + x11Problem + QStringLiteral(")");
    // The user learns what was really missing.
    m_backend = std::make_unique<GStreamerVideoWallpaperBackend>(
        scheduler,
        x11Answered                       ? QStringLiteral("video_wallpaper_no_way_x11")
            : compositorWithoutLayerShell ? QStringLiteral("video_wallpaper_no_way_wayland")
                                          : QStringLiteral("video_wallpaper_no_way"));
}

VideoWallpaperWay::~VideoWallpaperWay() = default;

} // namespace muralis
