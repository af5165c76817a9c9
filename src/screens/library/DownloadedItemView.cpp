/*
 * A library grid card for one downloaded item. It shows a locally read thumbnail and falls back to
 * the remote catalogue thumbnail, and it switches to a video-error mode that offers to download
 * again. `loadThumbnail` reads on a worker and tags each request with `m_generation`, so results
 * from before a `reload` are dropped. `m_loaded` limits the card to one load per generation,
 * except when the card grows beyond the size the local picture was read at; `resizeEvent` and the
 * load callback then read it again. `setVideoError` swaps the action button's look, and the info
 * panel, face marker and click action all follow `m_hasVideoError`.
 */
#include "screens/library/DownloadedItemView.h"

#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "catalog/CatalogueRenditions.h"
#include "catalog/ShownTitle.h"
#include "catalog/ThumbnailCache.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"
#include "platform/Scheduler.h"
#include "screens/library/DownloadedThumbnails.h"
#include "screens/library/LibraryActions.h"

#include <QDebug>
#include <QFileInfo>
#include <QPainter>

namespace muralis {

namespace {

constexpr qreal kPlaceholderOpacity = 0.3;
constexpr qreal kPlaceholderSymbolSize = 24;

// The action button's look in the video-error mode: an orange circle that fills solid under the
// pointer.
LibraryCircleButton::Look redownloadLook()
{
    return {.symbol = QStringLiteral("arrow.clockwise"),
            .diameter = 32,
            .fill = Palette::withOpacity(Palette::orange(), 0.2),
            .hoverFill = Palette::orange(),
            .symbolColor = Palette::orange(),
            .hoverSymbolColor = Qt::white,
            .nameKey = QStringLiteral("redownload")};
}

// Maps each local source to its card source one for one; none, and any other value, give none.
DownloadedItemView::PictureSource sourceOf(DownloadedThumbnails::Local::Source source)
{
    switch (source) {
    case DownloadedThumbnails::Local::Source::thumbnailFile:
        return DownloadedItemView::PictureSource::thumbnailFile;
    case DownloadedThumbnails::Local::Source::mediaFile:
        return DownloadedItemView::PictureSource::mediaFile;
    case DownloadedThumbnails::Local::Source::videoFrame:
        return DownloadedItemView::PictureSource::videoFrame;
    case DownloadedThumbnails::Local::Source::none:
        break;
    }
    return DownloadedItemView::PictureSource::none;
}

} // namespace

DownloadedItemView::DownloadedItemView(const LibraryServices& services, const DownloadedItem& item,
                                       std::function<void()> onTap, std::function<void()> onDelete, QWidget* parent)
    : LibraryCard(Look{}, std::move(onTap), std::move(onDelete), parent)
    , m_services(services)
    , m_item(item)
{
    setObjectName(QStringLiteral("downloadCard_") + item.wallpaper.id);
    updateAccessibleName();
    // The flag is read at click time, so the one button either downloads again or sets the
    // wallpaper, depending on the current mode.
    addActionButton(LibraryCircleButton::setAsWallpaperLook(), [this] {
        if (m_hasVideoError)
            redownload();
        else
            setAsWallpaper();
    });
}

void DownloadedItemView::setItem(const DownloadedItem& item)
{
    // Records that are equal in JSON form change nothing and trigger no reload.
    if (item.toJson() == m_item.toJson())
        return;
    m_item = item;
    updateAccessibleName();
    reload();
}

void DownloadedItemView::reload()
{
    // The picture on show stays until a newer one arrives.
    ++m_generation;
    // Cleared so that the guard in `loadThumbnail` does not block the fresh load.
    setThumbnailLoading(false);
    m_loaded = false;
    setVideoError(false);
    // Loads now only if the card wants a thumbnail; otherwise `thumbnailWanted` does it later
    // because `m_loaded` is false.
    if (wantsThumbnail())
        loadThumbnail();
}

QString DownloadedItemView::infoTitle() const
{
    if (m_hasVideoError)
        return L(QStringLiteral("video_playback_error"));
    return shownTitle(m_item.wallpaper);
}

void DownloadedItemView::updateAccessibleName()
{
    // The size the card shows: the file kept, not the catalogue's original.
    const QSize size = m_item.shownPixelSize();
    setAccessibleName(
        LibraryActions::cardName(shownTitle(m_item.wallpaper), m_item.wallpaper.isVideo, size.width(), size.height()));
}

QString DownloadedItemView::infoSubtitle() const
{
    if (m_hasVideoError)
        return shownTitle(m_item.wallpaper);
    // The size of the file kept, which a size of the user's own makes other than the item's.
    const QSize size = m_item.shownPixelSize();
    return isolatedValue(CatalogueRenditions::sizeLabel(size.width(), size.height()));
}

void DownloadedItemView::thumbnailWanted()
{
    // Only one load per generation comes from this call.
    if (!m_loaded)
        loadThumbnail();
}

void DownloadedItemView::loadThumbnail()
{
    // One read at a time. A request while one runs is dropped, and the callback's own check covers
    // growth in the meantime.
    if (isThumbnailLoading())
        return;
    m_loaded = true;
    setThumbnailLoading(true);
    const quint64 generation = m_generation;
    // Copied so that the worker never reads the card's members.
    const DownloadedItem item = m_item;
    MediaProbe* probe = &m_services.mediaProbe;
    const QSize size = thumbnailPixelSize();
    m_services.scheduler.runInBackground(
        this, [item, probe, size] { return DownloadedThumbnails::loadLocal(item, *probe, size); },
        [this, generation, size](DownloadedThumbnails::Local local) {
            // A result from before the latest `reload` is dropped.
            if (generation != m_generation)
                return;
            if (!local.image.isNull()) {
                m_source = sourceOf(local.source);
                m_readSize = size;
                setVideoError(false);
                setThumbnail(local.image);
                // Loading is cleared before the size check so that the reload it may trigger is
                // not blocked.
                setThumbnailLoading(false);
                // The card grew while the file was read (the grid was laid out).
                if (localPictureTooSmall())
                    loadThumbnail();
                return;
            }
            if (local.videoError)
                setVideoError(true);
            // The remote fetch carries the same generation, so the loading state stays on until it
            // answers.
            fetchRemotePicture(generation);
        });
}

bool DownloadedItemView::localPictureTooSmall() const
{
    if (m_source == PictureSource::none || m_source == PictureSource::remote)
        return false; // the remote picture is kept whole and scaled when drawn
    const QSize card = thumbnailPixelSize();
    // For example, a picture read at 300×200 is too small for a card that is now 400×260. A card
    // that shrinks never triggers a read.
    return card.width() > m_readSize.width() || card.height() > m_readSize.height();
}

void DownloadedItemView::resizeEvent(QResizeEvent* event)
{
    LibraryCard::resizeEvent(event);
    // A picture read for a smaller card would be stretched, blurred, onto this one:
    // it is read again at the card's size (the one on show stays meanwhile).
    if (!isThumbnailLoading() && localPictureTooSmall())
        loadThumbnail();
}

void DownloadedItemView::setVideoError(bool error)
{
    m_hasVideoError = error;
    // The look follows the mode, and the children and face are refreshed to match.
    actionButton()->setLook(error ? redownloadLook() : LibraryCircleButton::setAsWallpaperLook());
    updateChildren();
    update();
}

void DownloadedItemView::fetchRemotePicture(quint64 generation)
{
    m_services.thumbnails.loadThumbnail(DownloadedThumbnails::remoteItem(m_item), this,
                                        [this, generation](QImage image) {
                                            if (generation != m_generation)
                                                return;
                                            // A failed remote fetch keeps whatever is already on
                                            // show. Either way loading ends, and `m_readSize` is
                                            // left alone because remote pictures are never read
                                            // again.
                                            if (!image.isNull()) {
                                                m_source = PictureSource::remote;
                                                setThumbnail(image);
                                            }
                                            setThumbnailLoading(false);
                                        });
}

void DownloadedItemView::setAsWallpaper()
{
    // `m_settingWallpaper` stays set until the callback runs, whether the request succeeds or
    // fails.
    if (m_settingWallpaper)
        return; // one request at a time
    qCInfo(lcScreens).noquote() << QStringLiteral("Setting the download as wallpaper: ")
            + quotedFileName(m_item.fileName);
    // A missing file shows a notice and sends no request.
    if (!QFileInfo(m_item.filePath).isFile()) {
        qCWarning(lcScreens).noquote() << QStringLiteral("The download's file is missing: ")
                + quotedFileName(m_item.filePath);
        m_services.notices.showError(L(QStringLiteral("file_not_exist")));
        return;
    }
    m_settingWallpaper = true;
    LibraryActions::setAsWallpaper(m_services, m_item.filePath, this, [this](bool success) {
        m_settingWallpaper = false;
        if (success)
            qCInfo(lcScreens).noquote() << QStringLiteral("The download is the wallpaper now");
        else
            qCWarning(lcScreens).noquote() << QStringLiteral("The download could not be set as wallpaper");
    });
}

void DownloadedItemView::redownload()
{
    LibraryActions::redownload(m_services, m_item);
}

std::optional<LibraryCard::InfoPanel> DownloadedItemView::infoPanel() const
{
    // Always returns a panel.
    InfoPanel panel;
    panel.title = infoTitle();
    panel.subtitle = infoSubtitle();
    panel.padding = BarPadding;
    if (m_hasVideoError) {
        // In error mode the title is limited to one line and drawn in red, with the subtitle in
        // white at 80%. Otherwise the size subtitle takes the red.
        panel.titleLines = 1;
        panel.titleColor = onPanel(Palette::red());
        panel.subtitleColor = white(0.8);
    } else {
        panel.subtitleColor = onPanel(Palette::red());
    }
    return panel;
}

void DownloadedItemView::paintFace(QPainter& painter, const QRectF& card)
{
    if (hasThumbnail())
        paintFilled(painter, card, thumbnail());
    else
        paintPlaceholder(painter, card);
    // The error triangle wins over the play marker, so a broken video never shows as playable.
    if (m_hasVideoError)
        paintMarker(painter, card, QStringLiteral("exclamationmark.triangle.fill"),
                    Palette::withOpacity(Palette::red(), 0.9), black(0.7));
    else if (m_item.wallpaper.isVideo)
        paintMarker(painter, card, QStringLiteral("play.circle.fill"), white(0.7), black(0.5));
}

void DownloadedItemView::paintPlaceholder(QPainter& painter, const QRectF& card)
{
    painter.fillRect(card, Palette::withOpacity(Palette::gray(), kPlaceholderOpacity));
    // Nothing more will come: a picture's card shows what kind of file it is.
    if (!isThumbnailLoading() && !m_item.wallpaper.isVideo)
        SymbolIcon::paint(painter, card, QStringLiteral("photo.fill"), kPlaceholderSymbolSize,
                          Palette::withOpacity(Palette::gray(), 0.6));
}

} // namespace muralis
