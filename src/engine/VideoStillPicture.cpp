/*
 * Keeps the desktop's own picture, which shows beyond the desktop, in step with the video
 * wallpaper: while a video plays on some displays it grabs one frame, writes it as a PNG in its
 * folder and has DesktopBackground show it on those screens, and when the video ends it restores
 * the picture saved under PreferenceKey. Video state changes are gathered into one follow call,
 * which acts only when the file or the set of displays changes and puts off ending by EndDelay.
 * showStill and endStill each raise m_generation, so the results of older background work are
 * thrown away. Grabbing, writing and calls to the desktop run in the background; preferences and
 * logs are updated in the completion callbacks.
 */
#include "engine/VideoStillPicture.h"

#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "engine/DisplayManager.h"
#include "engine/VideoWallpaperManager.h"
#include "platform/DesktopBackground.h"
#include "platform/MediaProbe.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QImageWriter>

#include <algorithm>

namespace muralis {
namespace {

// removeStillsBut matches exactly this name pattern, so it deletes only files of the form
// frame-*.png in the folder.
const QString kStillPrefix = QStringLiteral("frame-");
const QString kStillSuffix = QStringLiteral(".png");
// Large enough for the largest screen; a still is seen behind the overview's windows.
const QSize kStillMaxSize(3840, 2160);

// Keeps the order of `all`; a display number with no matching screen is skipped.
QList<Displays::Screen> screensOf(const QList<Displays::Screen>& all, const QList<quint32>& displays)
{
    QList<Displays::Screen> screens;
    for (const Displays::Screen& screen : all)
        if (displays.contains(screen.number))
            screens.append(screen);
    return screens;
}

// With an empty `kept`, every still in the folder is removed.
void removeStillsBut(const QString& folder, const QString& kept)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList({kStillPrefix + QLatin1Char('*') + kStillSuffix}, QDir::Files)) {
        const QString file = dir.filePath(name);
        if (file != kept)
            QFile::remove(file);
    }
}

} // namespace

const QString VideoStillPicture::PreferenceKey = QStringLiteral("desktopPictureBeforeVideo");

VideoStillPicture::VideoStillPicture(VideoWallpaperManager& video, DisplayManager& displays,
                                     DesktopBackground& background, MediaProbe& probe, UserDefaults& preferences,
                                     Scheduler& scheduler, QString folder, QObject* parent)
    : QObject(parent)
    , m_video(video)
    , m_displays(displays)
    , m_background(background)
    , m_probe(probe)
    , m_preferences(preferences)
    , m_scheduler(scheduler)
    , m_folder(std::move(folder))
{
    // Without that ability no signal is connected and nothing here ever runs, the crash recovery
    // below included.
    if (!m_background.showsPictureBeyondTheDesktop())
        return;
    connect(&m_video, &VideoWallpaperManager::stateChanged, this, &VideoStillPicture::videoChanged);
    // A still that a crash left in place of the person's picture, with no video to
    // play again over it.
    if (m_preferences.contains(PreferenceKey) && !m_video.rememberedVideoWallpaper())
        m_scheduler.runOnMain(this, [this] { endStill(); });
}

void VideoStillPicture::videoChanged()
{
    // The first change schedules a follow; further changes before it runs find the flag set and
    // return, so a burst of changes gives one follow that reads the latest state.
    if (std::exchange(m_followPending, true))
        return;
    m_scheduler.runOnMain(this, [this] {
        m_followPending = false;
        follow();
    });
}

void VideoStillPicture::follow()
{
    const QString file = m_video.shownFile();
    QList<quint32> displays = m_video.displayWindowMap().keys();
    std::sort(displays.begin(), displays.end());
    // Ending waits EndDelay and then checks again, so a video that stops and starts again within
    // the delay does not bring the old picture back only to replace it once more.
    if (file.isEmpty() || displays.isEmpty()) {
        // Ending is scheduled only when a still was shown or a saved picture is waiting to be
        // restored, and never twice.
        if ((!m_shown.isEmpty() || m_preferences.contains(PreferenceKey)) && !m_pendingEnd.isValid())
            m_pendingEnd = m_scheduler.runLater(EndDelay, this, [this] {
                m_pendingEnd = {};
                if (m_video.shownFile().isEmpty() || m_video.displayWindowMap().isEmpty())
                    endStill();
            });
        return;
    }
    // A video playing again cancels any pending end.
    m_pendingEnd.cancel();
    m_pendingEnd = {};
    QStringList parts{file};
    for (const quint32 display : std::as_const(displays))
        parts.append(QString::number(display));
    // Example: /v.mp4 on displays 2 and 1 gives "/v.mp4\n1\n2"; after sorting, the same video on
    // the same displays in another order gives the same key and no new still.
    const QString shown = parts.join(QLatin1Char('\n'));
    if (shown == m_shown)
        return;
    m_shown = shown;
    showStill(file, displays);
}

void VideoStillPicture::showStill(const QString& filePath, const QList<quint32>& displays)
{
    const quint64 generation = ++m_generation;
    MediaProbe* probe = &m_probe;                  // made for use from workers
    DesktopBackground* background = &m_background; // made for use from workers
    // The person's picture is saved only while none is saved yet; a later still must not be saved
    // as the person's picture when it replaces an earlier still.
    const bool keep = !m_preferences.contains(PreferenceKey);
    const QString folder = m_folder;
    // Milliseconds from the scheduler's clock; the worker counts up from this to the first name
    // that is not taken.
    const qint64 firstStamp = m_scheduler.now().toMSecsSinceEpoch();
    struct Grabbed {
        QString still; // the still's file; empty when none could be made
        QString kept;  // the picture the desktop shows now, when it is to be kept
        QString error;
    };
    m_scheduler.runInBackground(
        this,
        [probe, background, filePath, folder, keep, firstStamp]() {
            Grabbed grabbed;
            const QImage frame = probe->frameAt(filePath, StillPositionMs, kStillMaxSize, &grabbed.error);
            if (frame.isNull())
                return grabbed;
            if (!QDir().mkpath(folder)) {
                grabbed.error = QStringLiteral("cannot create the folder ") + quotedFileName(folder);
                return grabbed;
            }
            // A new name each time: a desktop reloads a picture only when its address changes.
            QString path;
            // Example: if frame-1000.png already exists, frame-1001.png is tried next.
            for (qint64 stamp = firstStamp; path.isEmpty() || QFile::exists(path); ++stamp)
                path = QDir(folder).filePath(kStillPrefix + QString::number(stamp) + kStillSuffix);
            QImageWriter writer(path, "png");
            if (!writer.write(frame)) {
                QFile::remove(path);
                grabbed.error = writer.errorString();
                return grabbed;
            }
            grabbed.still = path;
            if (keep)
                grabbed.kept = background->currentPicture();
            return grabbed;
        },
        [this, generation, displays, keep](const Grabbed& grabbed) {
            // A newer showStill or endStill has begun since, so this still is deleted and never
            // shown.
            if (generation != m_generation) {
                QFile::remove(grabbed.still);
                return;
            }
            if (grabbed.still.isEmpty()) {
                qCWarning(lcEngine).noquote()
                    << QStringLiteral("No still of the video wallpaper for the desktop's picture: ") + grabbed.error;
                return;
            }
            if (keep) {
                if (grabbed.kept.isEmpty()) {
                    // The person's picture could not be read: it is not replaced, so it cannot be lost.
                    qCWarning(lcEngine).noquote()
                        << QStringLiteral("The desktop's picture cannot be read; it stays in place of a still");
                    QFile::remove(grabbed.still);
                    return;
                }
                // The picture is saved before the desktop changes, so if the program stops after
                // the switch, the constructor still finds something to restore at the next start.
                m_preferences.setValue(PreferenceKey, grabbed.kept);
            }
            // The screens are read when the grab finishes, not when it started.
            const QList<Displays::Screen> all = m_displays.screens(DisplayTarget::all());
            const QList<Displays::Screen> screens = screensOf(all, displays);
            DesktopBackground* desktop = &m_background;
            const QString still = grabbed.still;
            const QString stills = m_folder;
            m_scheduler.runInBackground(
                this,
                [desktop, still, screens, all, stills] {
                    const std::optional<QString> error = desktop->showVideoStill(still, screens, all);
                    // Old stills are deleted only once the desktop shows the new one, so after a
                    // failure the previous still's file stays in place.
                    if (!error)
                        removeStillsBut(stills, still);
                    return error;
                },
                [](const std::optional<QString>& error) {
                    if (error)
                        qCWarning(lcEngine).noquote()
                            << QStringLiteral("The desktop's picture cannot show a still of the video: ") + *error;
                    else
                        qCInfo(lcEngine).noquote()
                            << QStringLiteral("The desktop's picture shows a still of the video wallpaper");
                });
        });
}

void VideoStillPicture::endStill()
{
    // Raising the generation makes any grab still running delete its still when it finishes.
    ++m_generation;
    m_shown.clear();
    const QString kept = m_preferences.value(PreferenceKey).toString();
    const QList<Displays::Screen> all = m_displays.screens(DisplayTarget::all());
    DesktopBackground* background = &m_background;
    const QString folder = m_folder;
    const quint64 generation = m_generation;
    m_scheduler.runInBackground(
        this,
        [background, kept, all, folder] {
            const std::optional<QString> error = background->endVideoStill(kept, all);
            // An empty name keeps nothing, so every still in the folder is deleted.
            if (!error)
                removeStillsBut(folder, {});
            return error;
        },
        [this, generation](const std::optional<QString>& error) {
            if (error) {
                qCWarning(lcEngine).noquote()
                    << QStringLiteral("The desktop's picture before the video cannot come back: ") + *error;
                return; // kept, to be tried again
            }
            qCInfo(lcEngine).noquote() << QStringLiteral("The video wallpaper ended: the desktop's picture is the "
                                                         "person's again");
            // When a showStill began meanwhile, it found the preference present and will not save
            // it again, so the preference must stay for the person's picture to be restored later.
            if (generation == m_generation)
                m_preferences.remove(PreferenceKey);
        });
}

} // namespace muralis
