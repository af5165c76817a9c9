#pragma once

#include "engine/WallpaperPipeline.h"
#include "engine/WallpaperPlayer.h"

#include <memory>

namespace muralis {

// A wallpaper player on a GStreamer pipeline that it may share with the players of
// the same file on other screens. The pipeline loops by itself, seamlessly. Sound
// goes out only once a volume above zero is set, so a silent wallpaper needs no
// audio device.
class GStreamerWallpaperPlayer final : public WallpaperPlayer {
    Q_OBJECT
public:
    explicit GStreamerWallpaperPlayer(std::shared_ptr<WallpaperPipeline> pipeline, QObject* parent = nullptr);
    ~GStreamerWallpaperPlayer() override;

    Status status() const override;
    QString errorString() const override;
    void play() override;
    void pause() override;
    bool isPlaying() const override;
    void release() override;
    void setVolume(float volume) override;
    float volume() const override { return m_volume; }
    void setFrameStep(int step) override;

    // Shows the video on `surface`, filling it. False when the video is not ready or
    // cannot be shown there.
    bool attachWindow(FrameSurface& surface);
    // Stops showing the video on the surface; afterwards it may be destroyed.
    void detachWindow();
    // Shows the last frame again after the surface's contents were lost.
    void exposeWindow();

    // The pipeline this player draws from; null once released.
    WallpaperPipeline* pipeline() const { return m_pipeline.get(); }
    WallpaperPipeline::FrameStats frameStats() const;

private:
    std::shared_ptr<WallpaperPipeline> m_pipeline;
    int m_client = 0;
    bool m_playing = false;
    float m_volume = 0.0f;
    QString m_lastError;
};

} // namespace muralis
