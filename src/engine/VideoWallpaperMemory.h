#pragma once

#include "engine/DisplayTarget.h"

#include <QList>
#include <QString>

#include <optional>

namespace muralis {

class MediaProbe;
class UserDefaults;

// What became of a remembered video's file, as found at start.
enum class RememberedFileState {
    playable,    // a regular file that holds a video (or the probe could not tell)
    gone,        // nothing at its path, in a folder that is there
    unreachable, // its folder is not there now (a drive not mounted yet), or the system failed
    unreadable,  // there, but this user may not read it or its folder
    notRegular,  // a FIFO, a device, a folder stands at its path
    notMedia,    // a readable file that holds no video
    cutShort,    // a video whose last part is missing: it would freeze where it ends
};

// The video wallpaper the user chose, as it is to play again at the next start.
struct RememberedVideoWallpaper {
    std::optional<quint32> display; // the display it plays on; none: every display
    QString filePath;
    bool paused = false; // paused by the user
    bool muted = false;  // muted by the user
    // Displays where a still picture took the video's place, with a video on every
    // display: the video plays on the others and never comes back over those.
    QList<quint32> leftOut = {};

    bool operator==(const RememberedVideoWallpaper&) const = default;
};

// Keeps the video wallpaper in the preferences. The desktop keeps a still picture
// by itself, but a video plays only while this program runs, so without this entry
// it would be gone after every restart. The entry maps the display ("all" for every
// display) to the file and whether it was paused or muted:
//   {"all": {"file": "/home/me/Videos/sea.mp4", "paused": false, "muted": true}}
// One video plays at a time, so the entry holds at most one display. A video on every
// display that a still picture replaced on some lists them:
//   {"all": {"file": "/home/me/Videos/sea.mp4", "paused": false, "muted": false, "leftOut": [2]}}
class VideoWallpaperMemory final {
public:
    static const QString PreferenceKey;

    explicit VideoWallpaperMemory(UserDefaults& defaults) : m_defaults(defaults) {}

    // None when nothing is remembered or the entry cannot be read.
    std::optional<RememberedVideoWallpaper> remembered() const;
    void remember(const RememberedVideoWallpaper& video);
    // Changes what is remembered, when something is.
    void setPaused(bool paused);
    void setMuted(bool muted);
    void forget();
    // Forgets the video when it plays on any screen of `target`.
    void forgetOn(const DisplayTarget& target);
    // A still picture took the video's place on `displays`: a video for one of them is
    // forgotten; a video on every display leaves them out from now on, and is forgotten
    // when it would be left on none of `attached`.
    void leaveOut(const QList<quint32>& displays, const QList<quint32>& attached);

    // Looks at the file of a remembered video, probing it when it is a readable
    // regular file, and decoding a frame near its end. Blocks: call it on a worker.
    static RememberedFileState checkFile(const QString& path, MediaProbe& probe);
    // A file that is gone, is no regular file, or holds no whole video loses its
    // entry; one that cannot be reached now is tried again at the next start.
    static bool isLost(RememberedFileState state)
    {
        return state == RememberedFileState::gone || state == RememberedFileState::notMedia
            || state == RememberedFileState::notRegular || state == RememberedFileState::cutShort;
    }
    // The remembered video's path in the library's downloads folder as it is now, for
    // a download of another copy of the library (a home copied to another disk, the
    // old one gone or not): its file of the same name there, when there is one. Blocks.
    static std::optional<QString> pathInLibrary(const QString& path, const QString& downloadsFolder);
    static const char* describe(RememberedFileState state);

    static QString encode(const RememberedVideoWallpaper& video);
    static std::optional<RememberedVideoWallpaper> decode(const QString& text);

private:
    UserDefaults& m_defaults;
};

} // namespace muralis
