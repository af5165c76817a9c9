#pragma once

#include <QObject>
#include <QString>

namespace muralis {

// One player of a video wallpaper: it loads its file as soon as it is made,
// plays without sound unless a volume above zero is set, and reports the end of
// each pass so that the owner can loop it (a player that loops seamlessly by
// itself never reports an end).
class WallpaperPlayer : public QObject {
    Q_OBJECT
public:
    enum class Status { unknown, readyToPlay, failed };

    using QObject::QObject;
    ~WallpaperPlayer() override = default;

    virtual Status status() const = 0;
    // Why loading or playback failed; empty when the player has no error.
    virtual QString errorString() const = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
    // Seeks to the start and plays again.
    virtual void restartFromBeginning() = 0;
    // Stops and lets go of the video; the player plays nothing afterwards.
    virtual void removeItem() = 0;

    // 0.0 (silent) to 1.0.
    virtual void setVolume(float volume) = 0;
    virtual float volume() const = 0;
    // Shows only every `step`-th frame (1, 2, 4 or 8) and skips the work for the
    // others; 1 shows every frame. A player that cannot skip frames ignores it.
    virtual void setFrameStep(int step) { m_frameStep = step < 1 ? 1 : step; }
    int frameStep() const { return m_frameStep; }

signals:
    void statusChanged();
    void playedToEnd();
    void failedToPlayToEnd(const QString& message);
    // The file no longer holds its video: a pass of the loop brought no frame at all
    // (the file was emptied or cut short while it played). Playback has ended.
    void ranOutOfFrames();

private:
    int m_frameStep = 1;
};

} // namespace muralis
