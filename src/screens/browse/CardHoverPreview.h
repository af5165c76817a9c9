#pragma once

#include "catalog/WallpaperItem.h"
#include "kit/VideoPlayer.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QUrl>

namespace muralis {

class PreviewVideos;

// The hover preview of a video card: once the pointer has rested on the card for
// 0.3 s, a small, muted, looping rendition plays (the media cache's "small" preview,
// fetched once, else the address streamed). Leaving pauses it at its start, and the
// next visit plays the same player again; a preview that becomes ready after the
// pointer left waits, paused at its start, for the next visit. The card draws it.
class CardHoverPreview final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* Resolution = "small";
    static constexpr Scheduler::Duration Delay{300};

    CardHoverPreview(const WallpaperItem& wallpaper, PreviewVideos& previews, Scheduler& scheduler,
                     QObject* parent = nullptr);

    // The player once there is one; the same for every visit.
    const VideoPlayerPtr& player() const { return m_player; }
    // A visit waits for the rendition to be fetched.
    bool isLoading() const { return m_isLoading; }

    // The card became hovered (the preview starts after the delay, if it still is) or
    // not (the preview pauses at its start).
    void setHovered(bool hovered);
    // Plays the preview now, fetching it first when there is no player yet.
    void start();
    // Pauses at the start and stops waiting.
    void stop();

signals:
    // The player, its playing or the loading state changed.
    void changed();

private:
    void play(const VideoPlayer::MediaPlayerPtr& cached);

    WallpaperItem m_wallpaper;
    PreviewVideos& m_previews;
    Scheduler& m_scheduler;
    VideoPlayerPtr m_player;
    bool m_hovered = false;
    bool m_isLoading = false;
    bool m_fetchRunning = false;
};

} // namespace muralis
