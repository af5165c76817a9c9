// The controls of a playing video wallpaper: pause, resume, mute and unmute from
// the status menu; per-display pause and resume from the window monitor; the
// intelligent-control setting applied live.
#include "engine/VideoWallpaperManager.h"

#include "base/LogCategories.h"
#include "engine/WindowMonitorManager.h"

#include <QDebug>

namespace muralis {
namespace {} // namespace

void VideoWallpaperManager::registerControlObservers()
{
    // Wired once, from the constructor. The window monitor's covered and free notices carry the
    // display ID that m_displayPlayerMap is keyed by, which is the screen number.
    connect(&m_monitor, &WindowMonitorManager::displayCovered, this, &VideoWallpaperManager::pauseDisplay);
    connect(&m_monitor, &WindowMonitorManager::displayFree, this, &VideoWallpaperManager::resumeDisplay);
}

void VideoWallpaperManager::pauseVideoWallpaper()
{
    // This runs in a later main-thread turn through the same scheduler as stops and starts, so it
    // is ordered after them. m_isPlaying and stateChanged change even with no players, but the
    // remembered state is written only while a video plays.
    m_scheduler.runOnMain(this, [this] {
        qCInfo(lcVideo).noquote() << QStringLiteral("Video wallpaper paused by the user");
        for (const auto& player : m_players)
            player->pause();
        // While this flag is set, resumeDisplay and setPausedForPower leave the players paused.
        // Only resumeVideoWallpaper and performStop clear it.
        m_pausedByUser = true;
        m_isPlaying = false;
        if (!m_players.empty())
            m_memory.setPaused(true);
        emit stateChanged();
    });
}

void VideoWallpaperManager::resumeVideoWallpaper()
{
    m_scheduler.runOnMain(this, [this] {
        qCInfo(lcVideo).noquote() << QStringLiteral("Video wallpaper resumed by the user");
        // A display that the window monitor holds paused stays paused.
        for (auto it = m_displayPlayerMap.cbegin(); it != m_displayPlayerMap.cend(); ++it) {
            if (!m_pausedDisplays.contains(it.key()))
                it.value()->play();
        }
        m_pausedByUser = false;
        // The user's own resume wins over energy saving until the power changes again.
        m_pausedForPower = false;
        m_isPlaying = true;
        if (!m_players.empty())
            m_memory.setPaused(false);
        emit stateChanged();
    });
}

void VideoWallpaperManager::muteVideoWallpaper()
{
    m_scheduler.runOnMain(this, [this] {
        qCInfo(lcVideo).noquote() << QStringLiteral("Video wallpaper muted");
        for (const auto& player : m_players)
            player->setVolume(0.0f);
        m_isMuted = true;
        if (!m_players.empty())
            m_memory.setMuted(true);
        emit stateChanged();
    });
}

void VideoWallpaperManager::unmuteVideoWallpaper()
{
    m_scheduler.runOnMain(this, [this] {
        qCInfo(lcVideo).noquote() << QStringLiteral("Video wallpaper unmuted");
        // The setting runs from 0 to 100 and the player takes 0.0 to 1.0, so 75 becomes 0.75. It
        // is read when unmuting, so a setting changed while muted applies here.
        const float volume = float(m_settings.dynamicWallpaperVolume() / 100.0);
        for (const auto& player : m_players)
            player->setVolume(volume);
        m_isMuted = false;
        if (!m_players.empty())
            m_memory.setMuted(false);
        emit stateChanged();
    });
}

void VideoWallpaperManager::applyVolumeSetting()
{
    // While muted, a changed setting is not applied now. unmuteVideoWallpaper reads the setting
    // afresh later.
    if (m_isMuted)
        return;
    const float volume = float(m_settings.dynamicWallpaperVolume() / 100.0);
    for (const auto& player : m_players)
        player->setVolume(volume);
}

void VideoWallpaperManager::warnOfMissingPlayer(quint32 displayID) const
{
    // With no video playing (none started, or one just replaced by a still picture,
    // whose stopping monitor still says to resume), no player is expected.
    if (m_displayPlayerMap.isEmpty())
        return;
    qCWarning(lcVideo).noquote() << QStringLiteral("No video player on display ") + QString::number(displayID);
}

void VideoWallpaperManager::pauseDisplay(quint32 displayID)
{
    // QMap::value gives nullptr for a display that has no player.
    WallpaperPlayer* player = m_displayPlayerMap.value(displayID);
    if (!player) {
        warnOfMissingPlayer(displayID);
        return;
    }
    // A repeated covered notice for the same display is ignored, so the display enters the paused
    // set once.
    if (m_pausedDisplays.contains(displayID))
        return;
    qCInfo(lcVideo).noquote() << QStringLiteral("Display %1 is covered: its video pauses").arg(displayID);
    player->pause();
    m_pausedDisplays.insert(displayID);
    // The whole wallpaper stops counting as playing only when every display with a player is
    // covered. With two screens and one covered, the sizes are 1 and 2, so m_isPlaying stays true
    // and no stateChanged is emitted.
    if (m_pausedDisplays.size() == m_displayPlayerMap.size()) {
        m_isPlaying = false;
        emit stateChanged();
    }
}

void VideoWallpaperManager::resumeDisplay(quint32 displayID)
{
    WallpaperPlayer* player = m_displayPlayerMap.value(displayID);
    if (!player) {
        warnOfMissingPlayer(displayID);
        return;
    }
    if (!m_pausedDisplays.contains(displayID))
        return;
    // The display leaves the set before the power and user checks. When those holds end, the loops
    // in setPausedForPower and resumeVideoWallpaper play it with the rest.
    m_pausedDisplays.remove(displayID);
    if (m_pausedForPower) {
        qCInfo(lcVideo).noquote()
            << QStringLiteral("Display %1 is free again; energy saving keeps its video paused").arg(displayID);
        return;
    }
    if (m_pausedByUser) {
        // The user paused everything: the display is free again but waits for the user.
        qCInfo(lcVideo).noquote() << QStringLiteral("Display %1 is free again; the user's pause holds").arg(displayID);
        return;
    }
    qCInfo(lcVideo).noquote() << QStringLiteral("Display %1 is free again: its video plays").arg(displayID);
    player->play();
    m_isPlaying = true;
    emit stateChanged();
}

void VideoWallpaperManager::intelligentControlChanged()
{
    // When turned on, monitoring starts only if a video window exists. Otherwise
    // collectScreenResult starts it once the next start plays.
    if (m_settings.intelligentWallpaperControl()) {
        if (!m_wallpaperWindows.empty())
            startSmartWindowMonitoring();
        return;
    }
    qCInfo(lcVideo).noquote() << QStringLiteral("Intelligent control turned off: the windows are not watched");
    // The monitor's own resume notices come through resumeDisplay while it stops.
    m_monitor.stopMonitoring();
    // Displays the monitor held play again only if neither the user nor energy saving holds
    // everything. In every case the set is cleared, so when those holds end, every display plays.
    if (!m_pausedByUser && !m_pausedForPower) {
        for (quint32 id : std::as_const(m_pausedDisplays)) {
            // A held display whose player has gone since is skipped.
            if (WallpaperPlayer* player = m_displayPlayerMap.value(id))
                player->play();
        }
    }
    m_pausedDisplays.clear();
}

void VideoWallpaperManager::setPausedForPower(bool paused)
{
    // Setting the same value again does nothing, so stateChanged comes only on a real change.
    if (paused == m_pausedForPower)
        return;
    m_pausedForPower = paused;
    // With no players the flag is still stored. createWallpaperWindow then pauses any video
    // started meanwhile.
    if (m_players.empty())
        return;
    if (paused) {
        qCInfo(lcVideo).noquote() << QStringLiteral("Energy saving: video wallpaper paused on battery power");
        for (const auto& player : m_players)
            player->pause();
        m_isPlaying = false;
        emit stateChanged();
        return;
    }
    // The players stay paused and m_isPlaying stays false until the user resumes.
    if (m_pausedByUser) {
        qCInfo(lcVideo).noquote() << QStringLiteral("Mains power: the user's pause holds");
        return;
    }
    qCInfo(lcVideo).noquote() << QStringLiteral("Mains power: video wallpaper plays again");
    // A display that the window monitor holds paused stays paused.
    for (auto it = m_displayPlayerMap.cbegin(); it != m_displayPlayerMap.cend(); ++it) {
        if (!m_pausedDisplays.contains(it.key()))
            it.value()->play();
    }
    // The video counts as playing when at least one display is not held by the monitor. With three
    // displays and one covered, 1 < 3 gives true; with all three covered, it gives false.
    m_isPlaying = m_pausedDisplays.size() < m_displayPlayerMap.size();
    emit stateChanged();
}

} // namespace muralis
