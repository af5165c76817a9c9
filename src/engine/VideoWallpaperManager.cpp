/*
 * Starts, tracks and ends the video wallpaper. A start queues a stop of the current video, then
 * one load per screen; all of them share a StartState that counts reports and calls the completion
 * once, when the last screen has reported. Each screen's load makes a player and waits for its
 * status, through a watch that hops to a later turn or a load timeout. It then either adds a
 * window and fills the per-display maps, or fails and releases its player. collectScreenResult
 * settles the start's outcome, remembers a playing video and starts the window monitor.
 * performStop, tearDown and abandonLoads undo all of this, and loads still pending finish as
 * stopped.
 */
#include "engine/VideoWallpaperManager.h"

#include "base/FileNames.h"
#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "core/SettingsManager.h"
#include "engine/DisplayManager.h"
#include "engine/VideoWallpaperLoads.h"
#include "engine/WindowMonitorManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace muralis {
namespace {

// These are the reasons handed to completions and written to the log. kStopped and kManagerGone
// end loads that a stop or the destructor cut short.
const QString kMissingFile = QStringLiteral("The video file does not exist");
const QString kNoScreens = QStringLiteral("No screen to show the video on");
const QString kTimedOut = QStringLiteral("The video did not load in time");
const QString kUnknownError = QStringLiteral("Unknown error");
const QString kStopped = QStringLiteral("The video wallpaper was stopped");
const QString kManagerGone = QStringLiteral("The video wallpaper ended with the program");

// Only a regular file counts as existing; a directory or any other kind is treated as missing.
bool fileExists(const QString& path)
{
    return FileNames::kindOf(path) == FileNames::Kind::regularFile;
}

QString decimal(double value)
{
    // Formats with one decimal, so 1920 becomes "1920.0", for logging screen sizes.
    return QString::number(value, 'f', 1);
}

} // namespace

VideoWallpaperManager::VideoWallpaperManager(DisplayManager& displays, WindowMonitorManager& monitor,
                                             VideoWallpaperBackend& backend, Scheduler& scheduler, Settings settings,
                                             UserDefaults& preferences, QObject* parent)
    : QObject(parent)
    , m_displays(displays)
    , m_monitor(monitor)
    , m_backend(backend)
    , m_scheduler(scheduler)
    , m_settings(std::move(settings))
    , m_memory(preferences)
{
    registerControlObservers();
}

VideoWallpaperManager::~VideoWallpaperManager()
{
    // Windows and players go first. Loads still in m_loading then finish with kManagerGone, so
    // their completions run inside the destructor. Screens whose turn has not come yet take the
    // QPointer path in startVideoWallpaper instead.
    tearDown();
    abandonLoads(kManagerGone);
}

QList<WallpaperWindow*> VideoWallpaperManager::wallpaperWindows() const
{
    QList<WallpaperWindow*> windows;
    for (const auto& w : m_wallpaperWindows)
        windows.append(w.get());
    return windows;
}

QList<WallpaperPlayer*> VideoWallpaperManager::players() const
{
    QList<WallpaperPlayer*> players;
    for (const auto& p : m_players)
        players.append(p.get());
    return players;
}

QString VideoWallpaperManager::shownFile() const
{
    // A start that is still loading, or one that failed on every screen, shows no file: this needs
    // both m_current and at least one window.
    return m_current && !m_wallpaperWindows.empty() ? m_current->filePath : QString();
}

void VideoWallpaperManager::startVideoWallpaper(const QString& filePath, const DisplayTarget& target,
                                                Completion completion)
{
    startVideoWallpaper(filePath, target, StartOptions{}, std::move(completion));
}

void VideoWallpaperManager::startVideoWallpaper(const QString& filePath, const DisplayTarget& target,
                                                StartOptions options, Completion completion)
{
    qCInfo(lcVideo).noquote() << QStringLiteral("Starting the video wallpaper: ") + quotedFileName(filePath);
    // Cleared first, so a start that fails for another reason reports no stale problem.
    m_lastDisplayProblem.clear();
    if (!fileExists(filePath)) {
        qCWarning(lcVideo).noquote() << kMissingFile;
        // These early failures come before any stop is queued, so the video already playing stays
        // on.
        completion(false, kMissingFile);
        return;
    }
    // Where no video can be shown, whatever is on the desktop stays as it is.
    const QString unavailable = m_backend.unavailableReason();
    if (!unavailable.isEmpty()) {
        qCWarning(lcVideo).noquote() << QStringLiteral("No video wallpaper can be shown here: ") + unavailable;
        m_lastDisplayProblem = unavailable;
        completion(false, unavailable);
        return;
    }

    // The video that plays ends, but stays remembered until this one plays.
    m_scheduler.runOnMain(this, [this] { performStop(false); });

    QList<Displays::Screen> screens = m_displays.screens(target);
    // For an every-display target, the screens in leftOut are dropped: with displays 1, 2 and 3
    // and leftOut {2}, loads go to 1 and 3 and screenCount is 2. For a single display, leftOut is
    // cleared so it is neither used nor remembered.
    if (target.isAll())
        screens.removeIf([&](const Displays::Screen& s) { return options.leftOut.contains(s.number); });
    else
        options.leftOut.clear();
    // This also covers the case where every screen was left out. The stop queued above still runs,
    // so the earlier video ends even though this start fails.
    if (screens.isEmpty()) {
        qCWarning(lcVideo).noquote() << kNoScreens;
        completion(false, kNoScreens);
        return;
    }
    qCInfo(lcVideo).noquote() << QStringLiteral("The video goes on %1 screen(s)").arg(screens.size());

    auto start = std::make_shared<StartState>();
    start->filePath = filePath;
    if (!target.isAll()) {
        start->display = target.display().id;
        // The target's own name is used when it has one, otherwise the first screen's name.
        // playingDisplayWentAway reports this name.
        start->displayName = target.display().name.isEmpty() ? screens.constFirst().name : target.display().name;
    }
    start->options = options;
    start->screenCount = screens.size();
    start->completion = std::move(completion);
    // After the stop above and before the screens' turns: this is the video the screens follow now.
    m_scheduler.runOnMain(this, [this, start] {
        // A start not yet marked stopped becomes current, so shownFile and the screen-following
        // code see the newest start while it still loads.
        if (!start->stopped)
            m_current = start;
    });
    // The screens' turns have no context object, so this QPointer is how they notice that the
    // manager was destroyed.
    QPointer<VideoWallpaperManager> self(this);
    for (int i = 0; i < screens.size(); ++i) {
        auto load = std::make_shared<ScreenLoad>();
        load->start = start;
        load->position = i;
        load->screen = screens.at(i);
        // No context object: a screen whose manager is gone still reports, so the start completes.
        m_scheduler.runOnMain(nullptr, [self, load, filePath] {
            if (!self) {
                // The manager is gone: this screen fails, and the start still completes once.
                StartState& state = *load->start;
                // Each screen counts as reported even with the manager gone. When the last of
                // screenCount arrives, the completion runs once; std::exchange empties it before
                // the call.
                state.reportedCount += 1;
                if (!state.finished && state.reportedCount == state.screenCount) {
                    state.finished = true;
                    std::exchange(state.completion, {})(false, kManagerGone);
                }
                return;
            }
            self->createWallpaper(load, filePath);
        });
    }
}

void VideoWallpaperManager::createWallpaper(const std::shared_ptr<ScreenLoad>& load, const QString& filePath)
{
    qCDebug(lcVideo).noquote()
        << QStringLiteral("Loading the video for screen %1 (%2)").arg(load->position + 1).arg(load->screen.name);
    // If a stop came since the start was queued, the screen reports kStopped without making a
    // player.
    if (load->start->stopped) {
        finishScreen(load, false, kStopped);
        return;
    }
    // Checked again, since the file may have gone between the start and this screen's turn.
    if (!fileExists(filePath)) {
        qCWarning(lcVideo).noquote() << kMissingFile;
        finishScreen(load, false, kMissingFile);
        return;
    }
    load->player = m_backend.createPlayer(filePath);
    // The player is already loading. Its volume is 0 when the start was muted, otherwise the
    // setting over 100, so 40 gives 0.4.
    load->player->setVolume(load->start->options.muted ? 0.0f : float(m_settings.dynamicWallpaperVolume() / 100.0));
    load->player->setFrameStep(m_frameStep);
    // Listed in m_loading so that abandonLoads and setFrameStep reach the player while it loads.
    m_loading.append(load);

    // Each report hops to a later turn and reads the status afresh.
    load->statusWatch = connect(load->player.get(), &WallpaperPlayer::statusChanged, this, [this, load] {
        m_scheduler.runOnMain(this, [this, load] { itemStatusChanged(load); });
    });
    // The timeout is never cancelled. loadTimedOut itself checks whether the load is still pending
    // when it fires.
    m_scheduler.runLater(LoadTimeout, this, [this, load] { loadTimedOut(load); });

    // A video that is already ready or already failed acts now; the watch only sees later changes.
    if (load->player->status() != WallpaperPlayer::Status::notReady)
        itemStatusChanged(load);
}

void VideoWallpaperManager::itemStatusChanged(const std::shared_ptr<ScreenLoad>& load)
{
    // Once finishScreen or createWallpaperWindow has set handled, later status reports do nothing.
    if (load->handled)
        return;
    switch (load->player->status()) {
    case WallpaperPlayer::Status::notReady:
        qCDebug(lcVideo).noquote() << QStringLiteral("The video is still loading");
        return;
    case WallpaperPlayer::Status::failed: {
        // An empty error string is reported as "Unknown error".
        const QString error = load->player->errorString().isEmpty() ? kUnknownError : load->player->errorString();
        const QString message = QStringLiteral("Cannot load the video: ") + error;
        qCWarning(lcVideo).noquote() << message;
        finishScreen(load, false, message);
        return;
    }
    case WallpaperPlayer::Status::ready:
        qCDebug(lcVideo).noquote() << QStringLiteral("The video loaded for screen %1").arg(load->position + 1);
        createWallpaperWindow(load);
        return;
    }
}

void VideoWallpaperManager::loadTimedOut(const std::shared_ptr<ScreenLoad>& load)
{
    // This fires for every load, late or not, and acts only on one that is unhandled, has a player
    // and is still notReady.
    if (load->handled || !load->player || load->player->status() != WallpaperPlayer::Status::notReady)
        return;
    qCWarning(lcVideo).noquote() << kTimedOut;
    finishScreen(load, false, kTimedOut);
}

void VideoWallpaperManager::finishScreen(const std::shared_ptr<ScreenLoad>& load, bool success,
                                         std::optional<QString> message)
{
    // handled is set and the load leaves m_loading before it reports, since the completion reached
    // through collectScreenResult may start a new video.
    load->handled = true;
    QObject::disconnect(load->statusWatch);
    m_loading.removeAll(load);
    // On success the player is kept: m_players now shares ownership of it.
    if (!success && load->player) {
        load->player->release();
        load->player.reset(); // a failed or abandoned video keeps no decoder alive
    }
    collectScreenResult(load->start, load->position, success, std::move(message));
}

void VideoWallpaperManager::createWallpaperWindow(const std::shared_ptr<ScreenLoad>& load)
{
    load->handled = true;
    // This is a shared copy, so the player outlives the load.
    const std::shared_ptr<WallpaperPlayer> player = load->player;
    const QSizeF size = load->screen.logicalSize();
    qCDebug(lcVideo).noquote() << QStringLiteral("Screen %1 is %2 x %3")
                                      .arg(load->position + 1)
                                      .arg(decimal(size.width()), decimal(size.height()));

    std::unique_ptr<WallpaperWindow> window = m_backend.createWindow(load->screen, *player);
    // Both a missing window and a window carrying an error string fail the screen.
    if (!window || !window->errorString().isEmpty()) {
        // Nothing would show on this screen: it fails, with the window's reason for the user.
        const QString why = window ? window->errorString() : QString();
        if (window)
            window->close();
        qCWarning(lcVideo).noquote() << QStringLiteral("The video cannot be shown on screen %1: %2")
                                            .arg(load->position + 1)
                                            .arg(why.isEmpty() ? kUnknownError : why);
        // Only a non-empty reason is kept. collectScreenResult turns it into lastDisplayProblem
        // when no screen plays.
        if (!why.isEmpty())
            load->start->displayProblem = why;
        finishScreen(load, false, why.isEmpty() ? kUnknownError : why);
        return;
    }
    WallpaperWindow* windowPtr = window.get();
    m_wallpaperWindows.push_back(std::move(window));
    m_players.push_back(player);

    // The three maps share one key, so the per-display controls and the screen-following code find
    // a display's player, window and screen together.
    const quint32 id = displayID(load->screen);
    m_displayPlayerMap.insert(id, player.get());
    m_displayWindowMap.insert(id, windowPtr);
    m_displayScreens.insert(id, load->screen);

    // A QPointer rather than a shared_ptr, so the connection does not keep the player alive.
    QPointer<WallpaperPlayer> weakPlayer(player.get());
    m_playerObservers.append(connect(player.get(), &WallpaperPlayer::playbackFailed, this, [](const QString& message) {
        qCWarning(lcVideo).noquote() << QStringLiteral("Playback error: ") + message;
    }));
    m_playerObservers.append(
        connect(player.get(), &WallpaperPlayer::ranOutOfFrames, this,
                [this, weakPlayer, filePath = load->start->filePath] { ranOutOfFrames(weakPlayer.data(), filePath); }));

    // m_isMuted follows the start's options, so a remembered muted video stays muted. Its volume
    // was already set to 0 when the player was made.
    if (load->start->options.muted)
        m_isMuted = true;
    // The order of these checks decides which hold a new screen gets: the user's pause, then
    // energy saving, then the monitor's cover. Only the cover adds to m_pausedDisplays, for
    // resumeDisplay to release. A display missing from the monitor's states counts as free.
    if (load->start->options.paused) {
        // The user had paused it: it shows its first frame and waits for the user.
        qCInfo(lcVideo).noquote() << QStringLiteral("The video waits paused, as the user left it");
        player->pause();
        m_pausedByUser = true;
    } else if (m_pausedForPower) {
        // Energy saving holds playback: the video shows its first frame and waits.
        qCInfo(lcVideo).noquote() << QStringLiteral("Energy saving: the video waits paused until mains power");
        player->pause();
    } else if (m_monitor.isMonitoring() && !m_monitor.displayWallpaperStates().value(id, true)) {
        // A screen that came back while the window monitor holds it covered: it waits
        // for the monitor to find it free.
        qCInfo(lcVideo).noquote() << QStringLiteral("Display ") + QString::number(id)
                + QStringLiteral(" is covered: its video waits paused");
        player->pause();
        m_pausedDisplays.insert(id);
    } else {
        player->play();
        m_isPlaying = true;
    }
    emit stateChanged();

    qCDebug(lcVideo).noquote()
        << QStringLiteral("The video wallpaper window of screen %1 is up").arg(load->position + 1);
    finishScreen(load, true, std::nullopt);
}

void VideoWallpaperManager::ranOutOfFrames(WallpaperPlayer* player, const QString& filePath)
{
    // The players of every screen share the file: the first to tell acts, in a later
    // turn, outside the player's own signal.
    m_scheduler.runOnMain(this, [this, weak = QPointer<WallpaperPlayer>(player), filePath] {
        // This acts only if the player is still one of the current players. If two screens both
        // run out, the first stops everything and clears m_players, and the second's turn then
        // finds nothing.
        const bool stillPlaying = weak
            && std::any_of(m_players.cbegin(), m_players.cend(), [&](const auto& p) { return p.get() == weak.data(); });
        if (!stillPlaying)
            return;
        qCWarning(lcVideo).noquote()
            << QStringLiteral("The video wallpaper's file no longer holds its video (emptied or cut short while it "
                              "played); it stops and is forgotten: ")
                + quotedFileName(filePath);
        // Here the video is both stopped and forgotten, and the signal then carries its path.
        performStop(true);
        emit playingFileRanOut(filePath);
    });
}

void VideoWallpaperManager::collectScreenResult(const std::shared_ptr<StartState>& start, int position, bool success,
                                                std::optional<QString> message)
{
    // Once finished, further reports are ignored, so the completion cannot run twice.
    if (start->finished)
        return;
    start->reportedCount += 1;
    // Only the first failure's message is kept: a timeout followed by a missing file reports the
    // timeout.
    if (success)
        start->successCount += 1;
    else if (!start->firstFailure)
        start->firstFailure = message;
    if (success)
        qCInfo(lcVideo).noquote() << QStringLiteral("The video wallpaper plays on screen %1").arg(position + 1);
    else
        qCWarning(lcVideo).noquote() << QStringLiteral("The video wallpaper failed on screen %1").arg(position + 1);
    // The start waits until every screen has reported. With three screens, one played, one failed
    // and one still pending, it returns here.
    if (start->reportedCount != start->screenCount)
        return;
    start->finished = true;
    // An extension completes with true when any added screen plays. It leaves the memory,
    // m_current and the monitor alone.
    if (start->extension) {
        qCInfo(lcVideo).noquote() << QStringLiteral("Video wallpaper came to %1 of %2 added screen(s)")
                                         .arg(start->successCount)
                                         .arg(start->screenCount);
        std::exchange(start->completion, {})(start->successCount > 0, std::nullopt);
        return;
    }
    qCInfo(lcVideo).noquote()
        << QStringLiteral("Video wallpaper set on %1 of %2 screen(s)").arg(start->successCount).arg(start->screenCount);
    // A start that a stop overtook plays nothing any more, whatever its screens had reached.
    const bool playing = start->successCount > 0 && !start->stopped;
    // If two of two screens played but a stop came, the start is not playing and the completion
    // gets kStopped.
    if (playing) {
        // The user's pause and mute are remembered as they stand now, along with leftOut, so a
        // restart can restore them through StartOptions.
        m_memory.remember({start->display, start->filePath, m_pausedByUser, m_isMuted, start->options.leftOut});
        startSmartWindowMonitoring();
    }
    // The display problem surfaces only for a start that failed on every screen by itself, not for
    // one a stop overtook.
    if (!playing && !start->stopped && start->successCount == 0)
        m_lastDisplayProblem = start->displayProblem;
    // m_current is cleared only if it is still this start; a newer start stays.
    if (!playing && m_current == start)
        m_current.reset();
    // Moved out before the call, so the start holds no completion afterwards, even if the
    // completion starts another video.
    const Completion completion = std::move(start->completion);
    if (playing)
        completion(true, std::nullopt);
    else
        completion(false, start->stopped ? kStopped : start->firstFailure.value_or(kUnknownError));
}

void VideoWallpaperManager::startSmartWindowMonitoring()
{
    if (m_settings.intelligentWallpaperControl()) {
        qCDebug(lcVideo).noquote() << QStringLiteral("Watching the windows that cover the video");
        m_monitor.startMonitoring();
    } else {
        qCDebug(lcVideo).noquote() << QStringLiteral("Intelligent control is off: the windows are not watched");
    }
}

void VideoWallpaperManager::stopVideoWallpaper()
{
    // forget is true here: the user replaced the wallpaper.
    m_scheduler.runOnMain(this, [this] { performStop(true); });
}

void VideoWallpaperManager::performStop(bool forget)
{
    // Without forget the memory stays, so a new start that fails leaves the old video to play
    // again at the next launch.
    if (forget)
        m_memory.forget();
    m_current.reset();
    m_extensionRetries.clear();
    tearDown();
    // m_pausedForPower is kept across the stop, so a following start under energy saving waits
    // paused.
    m_monitor.stopMonitoring();
    m_pausedDisplays.clear();
    m_pausedByUser = false;
    m_isPlaying = false;
    m_isMuted = false;
    emit stateChanged();
    qCInfo(lcVideo).noquote() << QStringLiteral("The video wallpaper stopped");
    // Last, since a completion may start a new video at once.
    abandonLoads(kStopped);
}

void VideoWallpaperManager::tearDown()
{
    // Players are paused and released before their windows close, so no decoder keeps running.
    for (const auto& player : m_players) {
        player->pause();
        player->release();
    }
    for (const auto& window : m_wallpaperWindows)
        window->close();
    // Disconnected so that a late ranOutOfFrames or playbackFailed from a released player does not
    // reach the manager.
    for (const QMetaObject::Connection& c : std::as_const(m_playerObservers))
        QObject::disconnect(c);
    m_playerObservers.clear();
    m_displayPlayerMap.clear();
    m_displayWindowMap.clear();
    m_displayScreens.clear();
    m_wallpaperWindows.clear(); // windows first: each shows a player
    m_players.clear();
}

void VideoWallpaperManager::abandonLoads(const QString& reason)
{
    // Swapped out first: finishScreen removes entries from m_loading, and completions may append
    // new loads, which this loop leaves alone.
    const QList<std::shared_ptr<ScreenLoad>> loading = std::exchange(m_loading, {});
    for (const auto& load : loading) {
        // Marked stopped so that collectScreenResult reports kStopped and the start never becomes
        // current.
        load->start->stopped = true;
        if (!load->handled)
            finishScreen(load, false, reason);
    }
}

void VideoWallpaperManager::setFrameStep(int step)
{
    // Clamped to 1 through 8: 0 gives 1, 20 gives 8, and 3 passes through unchanged.
    step = std::clamp(step, 1, 8);
    if (step == m_frameStep)
        return;
    m_frameStep = step;
    qCInfo(lcVideo).noquote() << QStringLiteral("Frame step: ") + QString::number(step);
    for (const auto& player : m_players)
        player->setFrameStep(step);
    // Players still loading get the new step too; createWallpaper reads m_frameStep for later
    // ones.
    for (const auto& load : std::as_const(m_loading)) {
        if (load->player)
            load->player->setFrameStep(step);
    }
}

} // namespace muralis
