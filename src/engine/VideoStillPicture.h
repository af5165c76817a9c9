#pragma once

#include "platform/Scheduler.h"

#include <QObject>
#include <QString>

#include <memory>

namespace muralis {

class DesktopBackground;
class DisplayManager;
class MediaProbe;
class UserDefaults;
class VideoWallpaperManager;

// Where the desktop shows its own picture beyond the desktop (GNOME's overview and
// lock screen), a video wallpaper is not seen there: while one plays, the desktop's
// picture of its displays is a still of it, so those places match. The picture the
// person chose comes back when the video ends, unless they chose another since.
// Before the first still takes its place, that picture is kept in the preferences,
// so a crash cannot lose it: at the next start it comes back when no video is
// remembered to play again.
class VideoStillPicture final : public QObject {
    Q_OBJECT
public:
    // The preference that keeps the desktop's picture while a still shows in its place.
    static const QString PreferenceKey;
    // Where in the video the still is taken.
    static constexpr qint64 StillPositionMs = 1000;
    // How long the video must have been gone before the person's picture comes back:
    // one video replacing another leaves the desktop's picture alone.
    static constexpr Scheduler::Duration EndDelay{2000};

    // `folder`: where the stills are written (the program's cache).
    VideoStillPicture(VideoWallpaperManager& video, DisplayManager& displays, DesktopBackground& background,
                      MediaProbe& probe, UserDefaults& preferences, Scheduler& scheduler, QString folder,
                      QObject* parent = nullptr);

private:
    // The video changed (started, stopped, came to or left a display): the picture follows, in a later turn.
    void videoChanged();
    void follow();
    void showStill(const QString& filePath, const QList<quint32>& displays);
    void endStill();

    VideoWallpaperManager& m_video;
    DisplayManager& m_displays;
    DesktopBackground& m_background;
    MediaProbe& m_probe;
    UserDefaults& m_preferences;
    Scheduler& m_scheduler;
    QString m_folder;
    bool m_followPending = false;
    QString m_shown;          // the video and displays the still shows, or empty
    quint64 m_generation = 0; // a newer change wins over older work still running
    TaskHandle m_pendingEnd;
};

} // namespace muralis
