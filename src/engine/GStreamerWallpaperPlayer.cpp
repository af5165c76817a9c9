/*
 * A player that is one client of a shared WallpaperPipeline. It registers as a client when made,
 * passes play, volume, frame step and window calls to the pipeline with its client number, and
 * relays the pipeline's state, failure and frames-ran-out signals. release detaches it and drops
 * its share of the pipeline, keeping the last error so that status() and errorString() still
 * answer afterwards.
 */
#include "engine/GStreamerWallpaperPlayer.h"

#include <algorithm>

namespace muralis {

GStreamerWallpaperPlayer::GStreamerWallpaperPlayer(std::shared_ptr<WallpaperPipeline> pipeline, QObject* parent)
    : WallpaperPlayer(parent)
    , m_pipeline(std::move(pipeline))
{
    // This client number is what every later per-client call and detachClient use.
    m_client = m_pipeline->attachClient();
    connect(m_pipeline.get(), &WallpaperPipeline::stateChanged, this, &WallpaperPlayer::statusChanged);
    connect(m_pipeline.get(), &WallpaperPipeline::playbackFailed, this, [this](const QString& message) {
        m_lastError = message;
        emit playbackFailed(message);
    });
    connect(m_pipeline.get(), &WallpaperPipeline::framesRanOut, this, [this] {
        // The error is copied when the signal arrives, so it survives a later release.
        m_lastError = m_pipeline->errorString();
        emit ranOutOfFrames();
    });
}

GStreamerWallpaperPlayer::~GStreamerWallpaperPlayer()
{
    release();
}

WallpaperPlayer::Status GStreamerWallpaperPlayer::status() const
{
    // Without a pipeline (after release), a recorded error reads as failed, and none as notReady.
    if (!m_pipeline)
        return m_lastError.isEmpty() ? Status::notReady : Status::failed;
    switch (m_pipeline->state()) {
    case WallpaperPipeline::State::loading:
        return Status::notReady;
    case WallpaperPipeline::State::ready:
        return Status::ready;
    case WallpaperPipeline::State::failed:
        return Status::failed;
    }
    // Reached only for a value outside the listed states.
    return Status::notReady;
}

QString GStreamerWallpaperPlayer::errorString() const
{
    if (m_pipeline && !m_pipeline->errorString().isEmpty())
        return m_pipeline->errorString();
    return m_lastError;
}

void GStreamerWallpaperPlayer::play()
{
    // The wish is kept even without a pipeline, but isPlaying() still needs a ready pipeline.
    m_playing = true;
    if (m_pipeline)
        m_pipeline->setClientPlaying(m_client, true);
}

void GStreamerWallpaperPlayer::pause()
{
    m_playing = false;
    if (m_pipeline)
        m_pipeline->setClientPlaying(m_client, false);
}

bool GStreamerWallpaperPlayer::isPlaying() const
{
    return m_playing && m_pipeline && m_pipeline->state() == WallpaperPipeline::State::ready;
}

void GStreamerWallpaperPlayer::release()
{
    m_playing = false;
    if (!m_pipeline)
        return;
    m_lastError = m_pipeline->errorString();
    // Disconnected first, so no pipeline signal reaches this player once its share is gone.
    disconnect(m_pipeline.get(), nullptr, this, nullptr);
    m_pipeline->detachClient(m_client);
    m_pipeline.reset();
}

void GStreamerWallpaperPlayer::setVolume(float volume)
{
    // Example: 1.5 becomes 1.0 and -0.2 becomes 0.0 before the pipeline sees it.
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    if (m_pipeline)
        m_pipeline->setClientVolume(m_client, m_volume);
}

void GStreamerWallpaperPlayer::setFrameStep(int step)
{
    WallpaperPlayer::setFrameStep(step);
    // Passes frameStep() rather than step, so the pipeline gets the value the base class kept.
    if (m_pipeline)
        m_pipeline->setClientFrameStep(m_client, frameStep());
}

bool GStreamerWallpaperPlayer::attachWindow(FrameSurface& surface)
{
    // False after release as well as when the pipeline refuses the surface.
    return m_pipeline && m_pipeline->attachWindow(m_client, surface);
}

void GStreamerWallpaperPlayer::detachWindow()
{
    if (m_pipeline)
        m_pipeline->detachWindow(m_client);
}

void GStreamerWallpaperPlayer::exposeWindow()
{
    if (m_pipeline)
        m_pipeline->exposeWindow(m_client);
}

WallpaperPipeline::FrameStats GStreamerWallpaperPlayer::frameStats() const
{
    return m_pipeline ? m_pipeline->frameStats(m_client) : WallpaperPipeline::FrameStats{};
}

} // namespace muralis
