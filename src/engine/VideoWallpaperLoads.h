#pragma once

// The bookkeeping of the video wallpaper's starts, shared by the files of
// VideoWallpaperManager: one start, and one screen of it while its video loads.

#include "engine/VideoWallpaperManager.h"

namespace muralis {

// Bookkeeping of one start, shared by its screens.
struct VideoWallpaperManager::StartState {
    QString filePath;
    std::optional<quint32> display; // none: every display
    QString displayName;            // the one display's name, as it was shown
    // Brings the playing video to screens added since it started; the video stays as it was remembered.
    bool extension = false;
    StartOptions options;
    qint64 reportedCount = 0;
    qint64 successCount = 0;
    qint64 screenCount = 0;
    Completion completion;
    bool finished = false;
    bool stopped = false; // a stop came before every screen had reported
    std::optional<QString> firstFailure;
    // Why the video could not be shown on this desktop, for the user; empty when it could.
    QString displayProblem;
};

// One screen of a start while its video loads.
struct VideoWallpaperManager::ScreenLoad {
    std::shared_ptr<StartState> start;
    int position = 0;
    Displays::Screen screen;
    std::shared_ptr<WallpaperPlayer> player;
    QMetaObject::Connection statusWatch;
    bool handled = false; // the first outcome (ready, failed, timed out, stopped) acts alone
};

} // namespace muralis
