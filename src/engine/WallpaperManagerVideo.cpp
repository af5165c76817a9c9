// The video road of the requests: a video file played on a target's screens, the
// check of a new video before the playing one stops, and the remembered video
// wallpaper played again at start.
#include "engine/WallpaperManager.h"

#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "core/LocalizationManager.h"
#include "engine/DisplayManager.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/VideoWallpaperMemory.h"
#include "platform/MediaProbe.h"

#include <QDebug>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace muralis {

namespace {

using Result = WallpaperManager::Result;

// Maps the state that made the remembered video lost to the reason given to the lost callback; any
// state not named here is reported as notMedia.
WallpaperManager::LostVideo lostBecause(RememberedFileState state)
{
    switch (state) {
    case RememberedFileState::gone:
        return WallpaperManager::LostVideo::gone;
    case RememberedFileState::notRegular:
        return WallpaperManager::LostVideo::notFile;
    case RememberedFileState::cutShort:
        return WallpaperManager::LostVideo::cutShort;
    default:
        return WallpaperManager::LostVideo::notMedia;
    }
}

// Whether the file holds a video this machine can play, probed on a worker. A probe
// that could not tell leaves it to the player.
std::optional<QString> videoProblem(MediaProbe& probe, const QString& path)
{
    // The file checks run before the probe, so a missing or unusable file is reported by its
    // fileProblem key without the probe opening it.
    if (std::optional<QString> problem = WallpaperManager::fileProblem(path))
        return problem;
    const MediaInfo info = probe.probe(path);
    switch (info.outcome) {
    case MediaInfo::Outcome::video:
        // A video stream this machine cannot decode fails under the same key as a file with no
        // video at all.
        if (info.hasDecoder)
            return std::nullopt;
        qCWarning(lcEngine).noquote() << QStringLiteral("No decoder for the video: ") + quotedFileName(path);
        return QStringLiteral("video_wallpaper_failed");
    case MediaInfo::Outcome::undetermined:
        return std::nullopt;
    case MediaInfo::Outcome::noVideo:
    case MediaInfo::Outcome::unreadable:
        break;
    }
    // Reached only from noVideo and unreadable; the probe's error text goes to the log, while the
    // caller gets only the localization key.
    qCWarning(lcEngine).noquote() << QStringLiteral("Not a playable video: ") + quotedFileName(path)
            + QStringLiteral(" (") + info.error + QLatin1Char(')');
    return QStringLiteral("video_wallpaper_failed");
}

} // namespace

void WallpaperManager::runVideo(const RequestPtr& request, const QString& filePath)
{
    qCInfo(lcEngine).noquote() << QStringLiteral("Starting video wallpaper setup: ") + quotedFileName(filePath);
    // With no video windows there is nothing playing to check against or stop, so the new video
    // starts at once and the player's own result decides.
    if (m_video.wallpaperWindows().isEmpty()) {
        startNewVideoWallpaper(request, filePath);
        return;
    }
    // Only the probe's address and the path go into the worker closure; the manager itself is
    // reached only from the second closure.
    MediaProbe* probe = &m_probe; // safe to use from workers
    // The playing video is stopped only in the second closure, after the new file has been
    // checked, so a file that cannot play leaves the current video running.
    checkBeforeVideoStops(
        request, [probe, filePath] { return videoProblem(*probe, filePath); },
        [this, request, filePath] {
            qCInfo(lcEngine).noquote() << QStringLiteral("Stopping previous video wallpaper");
            m_video.stopVideoWallpaper();
            // The new video starts VideoStopDelay after the stop rather than in the same turn;
            // startNewVideoWallpaper then skips it if the request finished meanwhile.
            m_scheduler.runLater(VideoStopDelay, this,
                                 [this, request, filePath] { startNewVideoWallpaper(request, filePath); });
        });
}

void WallpaperManager::restoreVideoWallpaper(VideoLost lost, ResultHandler done)
{
    // With nothing remembered there is nothing to restore, and done is not called on this path.
    const std::optional<RememberedVideoWallpaper> remembered = m_video.rememberedVideoWallpaper();
    if (!remembered)
        return;
    qCInfo(lcEngine).noquote() << QStringLiteral("Restoring the video wallpaper: ")
            + quotedFileName(remembered->filePath);
    MediaProbe* probe = &m_probe; // safe to use from workers
    // Path and downloads folder are copied out before the background step, so the worker reads no
    // member of the manager.
    const QString path = remembered->filePath;
    const QString downloadsFolder = m_library.downloadsFolder();
    struct Found {
        std::optional<QString> inLibrary; // the download's copy in this library
        RememberedFileState state = RememberedFileState::gone;
    };
    m_scheduler.runInBackground(
        this,
        [probe, path, downloadsFolder] {
            Found found;
            found.inLibrary = VideoWallpaperMemory::pathInLibrary(path, downloadsFolder);
            // The state is checked on the library's copy when pathInLibrary finds one, else on the
            // remembered path itself.
            found.state = VideoWallpaperMemory::checkFile(found.inLibrary.value_or(path), *probe);
            return found;
        },
        [this, asked = *remembered, lost = std::move(lost), done = std::move(done)](Found found) {
            // The person may have chosen another wallpaper meanwhile: that one stays.
            if (m_video.rememberedVideoWallpaper() != asked) {
                qCInfo(lcEngine).noquote()
                    << QStringLiteral("The remembered video wallpaper changed meanwhile; not restored");
                return;
            }
            // Working on a copy lets the library path replace filePath without changing asked.
            RememberedVideoWallpaper video = asked;
            if (found.inLibrary) {
                // A download of another copy of the library (a home copied elsewhere): its copy here plays.
                qCInfo(lcEngine).noquote() << QStringLiteral("The remembered video wallpaper ")
                        + quotedFileName(video.filePath) + QStringLiteral(" is the library's ")
                        + quotedFileName(*found.inLibrary);
                video.filePath = *found.inLibrary;
                // The library path is remembered before the state is acted on, so a file that is
                // lost or not yet playable is reported and kept under this path.
                m_video.rememberVideoWallpaper(video);
            }
            const RememberedFileState state = found.state;
            const QString file = quotedFileName(video.filePath);
            // A lost file is forgotten on all displays and reported through lost when one was
            // given; done is not called on this path.
            if (VideoWallpaperMemory::isLost(state)) {
                qCWarning(lcEngine).noquote() << QStringLiteral("The remembered video wallpaper's file is ")
                        + QLatin1String(VideoWallpaperMemory::describe(state)) + QStringLiteral("; it is forgotten: ")
                        + file;
                m_video.forgetVideoWallpaper(DisplayTarget::all());
                if (lost)
                    lost(video.filePath, lostBecause(state));
                return;
            }
            // Neither lost nor playable: the memory is kept as it is, and neither lost nor done is
            // called.
            if (state != RememberedFileState::playable) {
                qCInfo(lcEngine).noquote() << QStringLiteral("The remembered video wallpaper's file is ")
                        + QLatin1String(VideoWallpaperMemory::describe(state))
                        + QStringLiteral("; it stays remembered and is tried again at the next start: ") + file;
                return;
            }
            playRememberedVideo(video, done);
        });
}

void WallpaperManager::playRememberedVideo(const RememberedVideoWallpaper& video, const ResultHandler& done)
{
    // Without a remembered display the video goes to all screens; with one, only to that screen,
    // and only if it is attached now.
    DisplayTarget target = DisplayTarget::all();
    if (video.display) {
        const QList<Displays::Screen> screens = m_displays.screens(DisplayTarget::all());
        const auto screen = std::find_if(screens.cbegin(), screens.cend(),
                                         [&](const Displays::Screen& s) { return s.number == *video.display; });
        // An unattached display is no failure: the video stays remembered and done is not called.
        if (screen == screens.cend()) {
            qCInfo(lcEngine).noquote() << QStringLiteral(
                                              "The video wallpaper's display is not attached; it stays remembered: ")
                    + QString::number(*video.display);
            return;
        }
        target = DisplayTarget::specific(DisplayInfo{screen->number, screen->name, *screen, false});
    }
    const QString path = video.filePath;
    // Path and done are captured by value, since the request finishes only after the player's
    // callback, when this method has long returned; the outcome is logged before it is forwarded.
    const RequestPtr request = beginRequest(target, true, Finish::plain, [path, done](const Result& result) {
        qCInfo(lcEngine).noquote() << QStringLiteral("Video wallpaper restored: ")
                + (result.outcome == Result::Outcome::set ? QStringLiteral("yes")
                                                          : QStringLiteral("no, ") + result.message.value_or(QString()))
                + QStringLiteral(" (") + quotedFileName(path) + QLatin1Char(')');
        if (done)
            done(result);
    });
    // The remembered paused, muted and leftOut settings travel with the request to
    // startVideoWallpaper.
    request->videoOptions = {video.paused, video.muted, video.leftOut};
    // Goes through runVideo like any new request, so a video already playing is checked against
    // and stopped first.
    runVideo(request, path);
}

void WallpaperManager::startNewVideoWallpaper(const RequestPtr& request, const QString& filePath)
{
    // A request that finished while it waited for VideoStopDelay must not start a video.
    if (request->finished)
        return;
    qCInfo(lcEngine).noquote() << QStringLiteral("Starting new video wallpaper: ") + quotedFileName(filePath);
    // The timeout is armed before the start, so a player that never calls back still ends the
    // request; handleVideoSetupResult cancels it.
    request->timeout
        = m_scheduler.runLater(VideoSetupTimeout, this, [this, request] { handleVideoSetupTimeout(request); });
    // Stays set until handleVideoSetupResult clears it when the player answers.
    request->videoStarted = true;
    // The callback may come after the manager is gone, so it reaches the manager through a guarded
    // pointer; the closure holds the request either way.
    QPointer<WallpaperManager> self(this);
    m_video.startVideoWallpaper(filePath, request->target, request->videoOptions,
                                [self, request](bool success, std::optional<QString>) {
                                    if (self)
                                        self->handleVideoSetupResult(request, success);
                                });
}

void WallpaperManager::handleVideoSetupResult(const RequestPtr& request, bool success)
{
    // Timeout and flag are cleared even for a request that already finished, as one the timeout
    // failed, so a late result leaves no timer or flag behind.
    request->timeout.cancel();
    request->videoStarted = false;
    if (request->finished)
        return;
    if (success) {
        qCInfo(lcEngine).noquote() << QStringLiteral("Video wallpaper setup successful");
        finish(request, Result::wasSet());
    } else {
        qCWarning(lcEngine).noquote() << QStringLiteral("Video wallpaper setup failed");
        // Where nothing can show a video, the user learns why.
        const QString problem = m_video.lastDisplayProblem();
        // The display's own problem text is shown as it is; only an empty one falls back to the
        // generic key.
        finish(request, Result::failedWith(problem.isEmpty() ? L(QStringLiteral("video_wallpaper_failed")) : problem));
    }
}

void WallpaperManager::handleVideoSetupTimeout(const RequestPtr& request)
{
    // When the player's result came first, the request has finished and the timeout does nothing.
    if (request->finished)
        return;
    qCWarning(lcEngine).noquote() << QStringLiteral("Video wallpaper setup timeout");
    finish(request, Result::failedWith(L(QStringLiteral("video_wallpaper_timeout"))));
}

} // namespace muralis
