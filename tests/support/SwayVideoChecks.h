#pragma once

// Checks of the video wallpaper on a headless sway: what an output shows over time,
// read back with grim, and the video wallpaper stack over a Wayland connection.

#include "engine/DisplayManager.h"
#include "engine/GStreamerWallpaperPlayer.h"
#include "engine/LayerShellWallpaperWindow.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/WindowMonitorManager.h"
#include "platform/QtScheduler.h"
#include "platform/fake/FakeUserDefaults.h"
#include "support/SwayRig.h"
#include "support/VideoPixels.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTest>

#include <optional>

namespace muralis::test {

constexpr double kRedBlueSeconds = 2.0;

// The colours an output showed at its centre and two corners over `ms` of watching.
inline QSet<Colour> watch(const SwayRig& sway, const QString& output, int ms)
{
    QSet<Colour> seen;
    QElapsedTimer timer;
    timer.start();
    do {
        const QImage shot = sway.grab(output);
        if (shot.isNull())
            return {Colour::other};
        for (const QPoint p :
             {QPoint(shot.width() / 2, shot.height() / 2), QPoint(1, 1), QPoint(shot.width() - 2, shot.height() - 2)})
            seen.insert(classify(shot.pixel(p)));
        QTest::qWait(60); // the next look, a frame or so later; the main loop runs meanwhile
    } while (timer.elapsed() < ms);
    return seen;
}

// Whether the output shows the clip's pictures edge to edge, and they change: once
// the first frame is in, only red and blue, both within a pass.
inline bool showsTheVideo(const SwayRig& sway, const QString& output)
{
    const QSet<Colour> video{Colour::red, Colour::blue};
    if (!QTest::qWaitFor([&] { return video.contains(watch(sway, output, 0)); }, 5000))
        return false;
    // Red and blue take turns every half second. A loaded machine grabs slowly, so the
    // watch lasts until both were seen, or another colour was, for a few seconds at most.
    QSet<Colour> seen;
    QElapsedTimer timer;
    timer.start();
    do
        seen |= watch(sway, output, 0);
    while (seen != video && video.contains(seen) && timer.elapsed() < 6000);
    if (seen != video)
        qWarning().noquote() << output << "showed" << seen.size() << "kinds of colour at its centre and corners";
    return seen == video;
}

// The video wallpaper stack over a Wayland connection and the given displays.
struct Stack {
    Stack(VideoWallpaperBackend& videoBackend, WindowList& windowList, Displays& displays)
        : displayManager(displays, scheduler)
        , monitor(displayManager, windowList, scheduler)
        , manager(displayManager, monitor, videoBackend, scheduler, settings(), preferences)
    {}
    VideoWallpaperManager::Settings settings()
    {
        VideoWallpaperManager::Settings s;
        s.dynamicWallpaperVolume = [] { return 0.0; };
        s.intelligentWallpaperControl = [this] { return intelligentControl; };
        return s;
    }
    std::optional<QString> start(const QString& clip)
    {
        std::optional<bool> result;
        std::optional<QString> message;
        manager.startVideoWallpaper(clip, DisplayTarget::all(), [&](bool ok, std::optional<QString> why) {
            result = ok;
            message = why;
        });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 15000))
            return QStringLiteral("no completion");
        return *result ? std::nullopt : std::optional<QString>(message.value_or(QStringLiteral("?")));
    }
    LayerShellWallpaperWindow* window(int i)
    {
        return static_cast<LayerShellWallpaperWindow*>(manager.wallpaperWindows().at(i));
    }
    qint64 rendered(int i)
    {
        return static_cast<GStreamerWallpaperPlayer*>(manager.players().at(i))->frameStats().rendered;
    }

    bool intelligentControl = false;
    QtScheduler scheduler;
    FakeUserDefaults preferences;
    DisplayManager displayManager;
    WindowMonitorManager monitor;
    VideoWallpaperManager manager;
};

} // namespace muralis::test
