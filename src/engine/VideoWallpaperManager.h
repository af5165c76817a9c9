#pragma once

#include "engine/DisplayTarget.h"
#include "engine/VideoWallpaperBackend.h"
#include "engine/VideoWallpaperMemory.h"
#include "platform/Scheduler.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace muralis {

class DisplayManager;
class UserDefaults;
class WindowMonitorManager;

// Plays a local video as the wallpaper: one desktop-level window and one looping
// player per screen of a target. The state is read on the main thread; every
// change is announced with `stateChanged`. The video that plays is
// remembered in the preferences, paused or muted as the user left it, so that it
// can play again after a restart. When the screens change, it follows them: it plays
// on where a screen stayed, comes to a screen added when it plays on every display,
// and leaves a screen that went away.
class VideoWallpaperManager final : public QObject {
    Q_OBJECT
public:
    // Called once, on the main thread; `message` says why when `success` is false.
    using Completion = std::function<void(bool success, std::optional<QString> message)>;

    // The settings the video wallpaper reads, each at the moment it is used.
    struct Settings {
        std::function<double()> dynamicWallpaperVolume; // 0 to 100
        std::function<bool()> intelligentWallpaperControl;
    };

    // How a start begins: as a remembered video the user had paused or muted.
    struct StartOptions {
        bool paused = false;
        bool muted = false;
        // With a video on every display: the displays a still picture took, which it
        // leaves alone.
        QList<quint32> leftOut = {};
    };

    // How long one screen's video may load before that screen counts as failed.
    static constexpr Scheduler::Duration LoadTimeout{10000};
    // A screen added while the video plays that it could not come to is tried again
    // after this, this many times.
    static constexpr Scheduler::Duration ExtensionRetryDelay{1000};
    static constexpr int ExtensionRetries = 3;

    VideoWallpaperManager(DisplayManager& displays, WindowMonitorManager& monitor, VideoWallpaperBackend& backend,
                          Scheduler& scheduler, Settings settings, UserDefaults& preferences,
                          QObject* parent = nullptr);
    ~VideoWallpaperManager() override;

    bool isPlaying() const { return m_isPlaying; }
    bool isMuted() const { return m_isMuted; }
    QList<WallpaperWindow*> wallpaperWindows() const;
    QList<WallpaperPlayer*> players() const;
    QMap<quint32, WallpaperPlayer*> displayPlayerMap() const { return m_displayPlayerMap; }
    QMap<quint32, WallpaperWindow*> displayWindowMap() const { return m_displayWindowMap; }
    QSet<quint32> pausedDisplays() const { return m_pausedDisplays; }
    // The file of the video that shows on some display now; empty when none does.
    QString shownFile() const;
    // Why the last start could show the video nowhere, for the user: this desktop
    // offers no way to, or no screen could draw it. Empty when it failed otherwise.
    QString lastDisplayProblem() const { return m_lastDisplayProblem; }

    // Ends the video on every display, then plays `filePath` on every screen of
    // `target`. The completion says whether at least one screen plays; it comes at
    // once when the file is missing or the target has no screens.
    // Once it plays, it is the remembered video wallpaper.
    void startVideoWallpaper(const QString& filePath, const DisplayTarget& target, Completion completion);
    void startVideoWallpaper(const QString& filePath, const DisplayTarget& target, StartOptions options,
                             Completion completion);
    // The user's wallpaper changes: closes every video window and forgets the
    // remembered video; runs in a later turn of the main thread. A start that is
    // still loading ends with false.
    void stopVideoWallpaper();
    // The video wallpaper to play again at start, if any.
    std::optional<RememberedVideoWallpaper> rememberedVideoWallpaper() const { return m_memory.remembered(); }
    // Remembers `video` in place of what is remembered (its file found elsewhere).
    void rememberVideoWallpaper(const RememberedVideoWallpaper& video) { m_memory.remember(video); }
    // Forgets the remembered video when it plays on a screen of `target` (a still
    // picture takes its place there).
    void forgetVideoWallpaper(const DisplayTarget& target);
    // The desktop shows a still picture the person chose on `displays` now (on every
    // display, with `everyDisplay`): the video ends there, and is forgotten there, also
    // when it does not play now; on the other displays it plays on, and remembered.
    void stillPictureShown(const QList<quint32>& displays, bool everyDisplay);
    // Starts the window monitor when intelligent wallpaper control is on.
    void startSmartWindowMonitoring();
    // Follows the intelligent control setting as it stands (after a save of the
    // settings): starts the window monitor when on and a video plays; when off, stops
    // it and plays again what it held paused (unless the user or energy saving holds it).
    void intelligentControlChanged();

    // The status menu's controls. Each runs in a later turn of the main thread and
    // emits `stateChanged`, also when nothing plays. A pause by
    // the user holds until the user resumes: the window monitor does not undo it.
    void pauseVideoWallpaper();
    void resumeVideoWallpaper();
    void muteVideoWallpaper();
    void unmuteVideoWallpaper();
    // From now on the video wallpaper follows the changes of the screens. Callable
    // from any thread: the scheduler hands the watch over to the main thread, where it
    // begins in a later turn.
    void observeScreenConfiguration();

    // Plays at the volume setting again (unless muted); for a change of the setting.
    void applyVolumeSetting();
    // Paints every `step`-th frame (1, 2, 4 or 8) on every player, now and for the
    // videos started later.
    void setFrameStep(int step);
    int frameStep() const { return m_frameStep; }
    // Holds every player paused while `paused` (energy saving on battery power), and
    // lets them play again afterwards unless the user or the window monitor paused
    // them. A video started meanwhile waits paused. The user's resume ends the hold.
    void setPausedForPower(bool paused);
    bool isPausedForPower() const { return m_pausedForPower; }

    static quint32 displayID(const Displays::Screen& screen) { return screen.number; }

signals:
    // After any start, stop, pause, resume, mute or unmute of the video wallpaper.
    void stateChanged();
    // The playing video's file no longer holds its video (it was emptied or cut short
    // while it played): the video stopped and is forgotten, as a gone file is.
    void playingFileRanOut(const QString& filePath);
    // The one display the video played on went away (unplugged, or a laptop's lid
    // closed): the video stopped and is forgotten. `displayName` is the name it was
    // shown with.
    void playingDisplayWentAway(const QString& filePath, const QString& displayName);

private:
    struct StartState;
    struct ScreenLoad;

    void createWallpaper(const std::shared_ptr<ScreenLoad>& load, const QString& filePath);
    void itemStatusChanged(const std::shared_ptr<ScreenLoad>& load);
    void loadTimedOut(const std::shared_ptr<ScreenLoad>& load);
    void createWallpaperWindow(const std::shared_ptr<ScreenLoad>& load);
    void ranOutOfFrames(WallpaperPlayer* player, const QString& filePath);
    // Ends the video; `forget` also forgets it (the user replaced it), otherwise it
    // still plays again at the next start (the screens changed, a new start).
    void performStop(bool forget);
    void tearDown();
    void abandonLoads(const QString& reason);
    void finishScreen(const std::shared_ptr<ScreenLoad>& load, bool success, std::optional<QString> message);
    void collectScreenResult(const std::shared_ptr<StartState>& start, int position, bool success,
                             std::optional<QString> message);

    // Controls and live settings (VideoWallpaperControls.cpp).
    void registerControlObservers();
    void pauseDisplay(quint32 displayID);
    // Warns of a display notice that found no player, where one was expected.
    void warnOfMissingPlayer(quint32 displayID) const;
    void resumeDisplay(quint32 displayID);
    void screenConfigurationChanged();

    // Following the screens (VideoWallpaperScreens.cpp).
    void followScreens();
    // Ends the video of one display only: its window and its player.
    void endDisplay(quint32 displayID);
    // Puts the display's window on `screen` as it is now, when the window no longer
    // fills it; the player goes on.
    void refitDisplay(quint32 displayID, const Displays::Screen& screen);
    // Starts the playing video on `screens`, beside the screens it plays on.
    void extendTo(const QList<Displays::Screen>& screens);

    DisplayManager& m_displays;
    WindowMonitorManager& m_monitor;
    VideoWallpaperBackend& m_backend;
    Scheduler& m_scheduler;
    Settings m_settings;
    VideoWallpaperMemory m_memory;

    std::vector<std::unique_ptr<WallpaperWindow>> m_wallpaperWindows;
    std::vector<std::shared_ptr<WallpaperPlayer>> m_players;
    QList<QMetaObject::Connection> m_playerObservers; // end of pass, playback failure and frames running out
    QList<std::shared_ptr<ScreenLoad>> m_loading;     // screens whose video still loads
    bool m_isPlaying = false;
    bool m_isMuted = false;
    QMap<quint32, WallpaperPlayer*> m_displayPlayerMap;
    QMap<quint32, WallpaperWindow*> m_displayWindowMap;
    QMap<quint32, Displays::Screen> m_displayScreens; // each window's screen, as it was made for it
    // The video that plays or is starting (its file and display); none once it stopped.
    std::shared_ptr<StartState> m_current;
    bool m_screensChangePending = false;
    QSet<quint32> m_pausedDisplays;
    bool m_pausedByUser = false;
    bool m_pausedForPower = false;
    int m_frameStep = 1;
    bool m_observingScreens = false;
    QString m_lastDisplayProblem;
    QHash<quint32, int> m_extensionRetries; // tries of added screens the video could not come to
};

} // namespace muralis
