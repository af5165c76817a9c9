/*
 * Resolves display choices and runs the `displays`, `coverage` and `play` commands.
 * `currentDisplays` gives the display manager one event-loop turn to fill its list. `targetFor`
 * turns a `--display` argument into a target; the wallpaper commands use it as well. `play` starts
 * a video wallpaper and waits for its completion. It then keeps the video running for the
 * requested time, with the control channel open, counts how many passes the first player's
 * pipeline made, and stops the video.
 */
#include "ProbeCommand.h"
#include "ProbeDisplays.h"
#include "VideoControlChannel.h"

#include "app/AppServices.h"
#include "engine/DisplayManager.h"
#include "engine/GStreamerWallpaperPlayer.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/WindowMonitorManager.h"

#include <QEventLoop>
#include <QTimer>

namespace muralis::probe {

// Lets the display list fill: its first update runs in a later turn of the main thread.
QList<DisplayInfo> currentDisplays()
{
    DisplayManager& manager = services().displays();
    QEventLoop loop;
    // A zero-delay timer quits once the events already queued have been handled, so the manager's
    // first update runs before the list is read.
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    return manager.availableDisplays();
}

std::optional<DisplayTarget> targetFor(const QString& choice)
{
    // No choice means every display.
    if (choice.isEmpty())
        return DisplayTarget::all();
    bool ok = false;
    // A string that is not an unsigned number, such as "-1" or "left", gives no target.
    const quint32 number = choice.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    const QList<DisplayInfo> list = currentDisplays();
    // Ids are matched before positions. With displays whose ids are 5 and 7, "7" picks the second
    // by id and "1" picks it by position. If some display has id 1, that display wins.
    for (const DisplayInfo& d : list)
        if (d.id == number)
            return DisplayTarget::specific(d);
    // Small numbers also work as positions in the `displays` list.
    if (number < quint32(list.size()))
        return DisplayTarget::specific(list.at(int(number)));
    return std::nullopt;
}

namespace {

constexpr int kDefaultPlaySeconds = 5;

QString pixelGeometry(const QRect& r)
{
    // For example, a 1920×1080 screen at the origin prints as 1920x1080+0+0.
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

const ProbeRegistration displays({QStringLiteral("displays"), QStringLiteral("displays"), [](const QStringList&) {
                                      // Each display gets one tab-separated line: id, name, main
                                      // flag as 0 or 1, and pixel geometry.
                                      for (const DisplayInfo& d : currentDisplays())
                                          out() << d.id << '\t' << d.name << "\tmain=" << (d.isMain ? 1 : 0) << '\t'
                                                << pixelGeometry(d.screen.geometry) << "\n";
                                      return 0;
                                  }});

// Window lists that learn over the session bus (GNOME Shell's extension) answer
// after a turn of the event loop or two.
constexpr int kCoverageSettleMs = 500;

const ProbeRegistration coverage({QStringLiteral("coverage"), QStringLiteral("coverage"), [](const QStringList&) {
                                      WindowMonitorManager& monitor = services().windowMonitor();
                                      QEventLoop settle;
                                      QTimer::singleShot(kCoverageSettleMs, &settle, &QEventLoop::quit);
                                      // Waits a fixed 500 ms before asking, whatever the desktop.
                                      settle.exec();
                                      for (const DisplayInfo& d : currentDisplays())
                                          out()
                                              << d.id << " covered=" << (monitor.isDisplayCovered(d.id) ? 1 : 0)
                                              << " fullscreen=" << (monitor.hasFullScreenWindow(d.id) ? 1 : 0) << "\n";
                                      return 0;
                                  }});

const ProbeRegistration play(
    {QStringLiteral("play"), QStringLiteral("play FILE [--display N] [--seconds S]"), [](const QStringList& arguments) {
         QStringList args = arguments;
         const QString display = takeOption(args, QStringLiteral("--display"));
         bool secondsOk = false;
         // Fractions are accepted. For example, 2.5 becomes a 2500 ms timer below.
         const double seconds
             = takeOption(args, QStringLiteral("--seconds"), QString::number(kDefaultPlaySeconds)).toDouble(&secondsOk);
         // Exactly one file is required. A negative duration is rejected, while 0 is allowed.
         if (args.size() != 1 || !secondsOk || seconds < 0) {
             err() << "usage: play FILE [--display N] [--seconds S]\n";
             return 2;
         }
         const std::optional<DisplayTarget> target = targetFor(display);
         if (!target) {
             err() << "no display " << display << " (see `displays`)\n";
             return 2;
         }

         VideoWallpaperManager& manager = services().videoWallpapers();
         QEventLoop loop;
         std::optional<bool> result;
         QString message;
         // The completion can run before the loop starts, so `result` is checked before waiting.
         manager.startVideoWallpaper(args.constFirst(), *target, [&](bool success, std::optional<QString> why) {
             result = success;
             message = why.value_or(QString());
             loop.quit();
         });
         if (!result)
             loop.exec();
         out() << "completion " << (*result ? "true" : "false");
         if (!*result)
             out() << ' ' << message;
         out() << "\n";
         out().flush();
         // A failed start exits 1 after printing the reason, without opening the control channel.
         if (!*result)
             return 1;

         // Parented to the loop, so the channel closes when this command returns.
         openVideoControlChannel(&loop); // `video pause|resume|mute|unmute` from another shell
         // Passes of the first screen's video: its pipeline loops by itself and counts them.
         qint64 loops = 0;
         // Only the first player is measured. If it is not a GStreamer player, or has no pipeline,
         // the count stays 0.
         auto* first = qobject_cast<GStreamerWallpaperPlayer*>(manager.players().value(0));
         // The baseline means only the passes made during this window are counted.
         const qint64 passesBefore = first && first->pipeline() ? first->pipeline()->passes() : 0;
         QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
         loop.exec();
         if (first && first->pipeline())
             loops = first->pipeline()->passes() - passesBefore;
         out() << "loops " << loops << "\n";

         manager.stopVideoWallpaper();
         // A short turn lets the stop take effect before the process exits.
         QTimer::singleShot(100, &loop, &QEventLoop::quit);
         loop.exec();
         return 0;
     }});

} // namespace
} // namespace muralis::probe
