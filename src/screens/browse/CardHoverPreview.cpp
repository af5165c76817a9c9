#include "screens/browse/CardHoverPreview.h"

#include "catalog/CatalogueRenditions.h"
#include "catalog/PreviewVideos.h"
#include "catalog/UrlPolicy.h"

#include <QPointer>

namespace muralis {

CardHoverPreview::CardHoverPreview(const WallpaperItem& wallpaper, PreviewVideos& previews, Scheduler& scheduler,
                                   QObject* parent)
    : QObject(parent)
    , m_wallpaper(wallpaper)
    , m_previews(previews)
    , m_scheduler(scheduler)
{}

void CardHoverPreview::setHovered(bool hovered)
{
    m_hovered = hovered;
    if (!hovered) {
        stop();
        return;
    }
    // Only a pointer that rests starts the preview; each check looks at the hover
    // state of its own time.
    m_scheduler.runLater(Delay, this, [this] {
        if (m_hovered)
            start();
    });
}

void CardHoverPreview::start()
{
    if (!m_wallpaper.isVideo)
        return;
    if (m_player) {
        m_player->play();
        emit changed();
        return;
    }
    const QString resolution = QString::fromLatin1(Resolution);
    if (const VideoPlayer::MediaPlayerPtr cached = m_previews.cachedVideoPlayer(m_wallpaper, resolution)) {
        play(cached);
        return;
    }
    m_isLoading = true;
    if (m_fetchRunning) {
        // The fetch of an earlier visit is still under way: wait for it.
        emit changed();
        return;
    }
    const QUrl url(CatalogueRenditions::hoverPreviewAddress(m_wallpaper), QUrl::StrictMode);
    if (!url.isValid() || !UrlPolicy::isFetchable(url)) {
        m_isLoading = false;
        emit changed();
        return;
    }
    m_fetchRunning = true;
    emit changed();
    QPointer<CardHoverPreview> self(this);
    Scheduler* scheduler = &m_scheduler;
    m_previews.loadVideoPreview(url, m_wallpaper, resolution, this,
                                [self, scheduler](VideoPlayer::MediaPlayerPtr player) {
                                    if (!self)
                                        return;
                                    // Always a later turn, even for an answer given at once.
                                    scheduler->runOnMain(self.data(), [self, player] {
                                        if (self)
                                            self->play(player);
                                    });
                                });
}

void CardHoverPreview::play(const VideoPlayer::MediaPlayerPtr& cached)
{
    m_isLoading = false;
    m_fetchRunning = false;
    if (!m_player) {
        // The cache's player is muted and loops already. Without one (the fetch
        // refused or failed) the card shows its picture: the address is never handed
        // to a player of its own, which would fetch it around the program's rules.
        if (cached)
            m_player = std::make_shared<VideoPlayer>(cached);
    }
    if (m_player) {
        // A preview that is ready after the pointer left waits, paused, for the next visit.
        if (m_hovered)
            m_player->play();
        else
            m_player->pauseAtStart();
    }
    emit changed();
}

void CardHoverPreview::stop()
{
    m_isLoading = false;
    if (m_player)
        m_player->pauseAtStart();
    emit changed();
}

} // namespace muralis
