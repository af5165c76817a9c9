#pragma once

#include <QObject>
#include <QString>

namespace muralis {

// One player of a video wallpaper: it loads its file as soon as it is made, loops
// it by itself, seamlessly, and plays without sound unless a volume above zero is
// set.
class WallpaperPlayer : public QObject {
    Q_OBJECT
public:
    // notReady: still loading, or released without an error.
    enum class Status { notReady, ready, failed };

    using QObject::QObject;
    ~WallpaperPlayer() override = default;

    virtual Status status() const = 0;
    // Why loading or playback failed; empty when the player has no error.
    virtual QString errorString() const = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    // Playing, and ready to: false before the video loaded and after a release.
    virtual bool isPlaying() const = 0;
    // Stops and lets go of the video; the player plays nothing afterwards and
    // reports no more changes.
    virtual void release() = 0;

    // 0.0 (silent) to 1.0.
    virtual void setVolume(float volume) = 0;
    virtual float volume() const = 0;
    // Shows only every `step`-th frame (1, 2, 4 or 8) and skips the work for the
    // others; 1 shows every frame. A player that cannot skip frames ignores it.
    virtual void setFrameStep(int step) { m_frameStep = step < 1 ? 1 : step; }
    int frameStep() const { return m_frameStep; }

signals:
    void statusChanged();
    // Playback stopped on an error (a file that can no longer be decoded).
    void playbackFailed(const QString& message);
    // The file no longer holds its video: a pass of the loop brought no frame at all
    // (the file was emptied or cut short while it played). Playback has ended.
    void ranOutOfFrames();

private:
    int m_frameStep = 1;
};

} // namespace muralis
