/*
 * A library card for one favourite, with its own look from favoriteLook. Its picture comes through
 * the thumbnail service from the catalogue address; the raw image is kept in m_source and cropped
 * on a background task to the card's pixel size, and the crop is redone on resize. A generation
 * counter, raised whenever the record's picture changes, makes replies from either step that
 * belong to an older picture be dropped. Painting lays a dark base, then the picture or a grey
 * fill, a play mark at the top right for videos, and a heart at the top left.
 */
#include "screens/library/FavoriteItemView.h"

#include "catalog/CatalogueRenditions.h"
#include "catalog/ShownTitle.h"
#include "catalog/ThumbnailCache.h"
#include "core/LocalizationManager.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"
#include "platform/Scheduler.h"
#include "screens/library/LibraryActions.h"
#include "screens/library/LibraryThumbnails.h"

#include <QPainter>
#include <QResizeEvent>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace muralis {

namespace {

constexpr qreal kFavoriteCaptionSize = 11;
constexpr qreal kTitle2Size = 17;

LibraryCard::Look favoriteLook()
{
    // Grows less, on an ease instead of the spring, and has no delete button.
    return {.hoverScale = FavoriteItemView::HoverScale,
            .restingShadowOpacity = 0.1,
            .hoveredShadowOpacity = 0.2,
            .restingShadowRadius = 5,
            .hoveredShadowRadius = 10,
            .restingShadowOffsetY = 2,
            .hoveredShadowOffsetY = 5,
            .easeDurationMs = FavoriteItemView::HoverDurationMs,
            .hasDeleteButton = false,
            .panelFadesOut = true,
            .spinnerColor = LibraryCard::white(0.8),
            .spinnerScale = FavoriteItemView::SpinnerScale};
}

// An address the card asks for at all: a whole URL with a scheme and a host.
bool isUsableAddress(const QString& text)
{
    if (text.trimmed().isEmpty())
        return false;
    const QUrl url(text, QUrl::StrictMode);
    // Without a scheme the URL counts as relative, and a file URL has an empty host, so both are
    // refused.
    return url.isValid() && !url.isRelative() && !url.host().isEmpty();
}

} // namespace

FavoriteItemView::FavoriteItemView(const LibraryServices& services, const FavoriteItem& favoriteItem,
                                   std::function<void()> onTap, QWidget* parent)
    : LibraryCard(favoriteLook(), std::move(onTap), {}, parent)
    , m_services(services)
    , m_favoriteItem(favoriteItem)
{
    // The object name differs for each favourite id.
    setObjectName(QStringLiteral("favoriteCard_") + favoriteItem.id);
    setAccessibleName(LibraryActions::cardName(shownTitle(favoriteItem.wallpaper), favoriteItem.wallpaper.isVideo,
                                               favoriteItem.wallpaper.width, favoriteItem.wallpaper.height));
    updateChildren();
}

void FavoriteItemView::setFavoriteItem(const FavoriteItem& favoriteItem)
{
    // The picture counts as unchanged while the wallpaper id and the thumbnail address both match;
    // other edits only rename and repaint the card.
    const bool samePicture = favoriteItem.wallpaper.id == m_favoriteItem.wallpaper.id
        && favoriteItem.wallpaper.thumbnailUrl == m_favoriteItem.wallpaper.thumbnailUrl;
    m_favoriteItem = favoriteItem;
    setAccessibleName(LibraryActions::cardName(shownTitle(favoriteItem.wallpaper), favoriteItem.wallpaper.isVideo,
                                               favoriteItem.wallpaper.width, favoriteItem.wallpaper.height));
    if (!samePicture) {
        // Raising the generation makes pending fetch and crop replies for the old picture drop
        // out; a new fetch starts at once only while the card wants a picture.
        ++m_generation;
        m_source = QImage();
        m_thumbnailFailed = false;
        setThumbnailLoading(false);
        setThumbnail(QImage());
        if (wantsThumbnail())
            loadThumbnail();
    }
    update();
}

QRectF FavoriteItemView::videoMarkRect(const QRectF& card)
{
    return QRectF(card.right() - VideoMarkPadding - VideoMarkDiameter, card.top() + VideoMarkPadding, VideoMarkDiameter,
                  VideoMarkDiameter);
}

QRectF FavoriteItemView::favoriteMarkRect(const QRectF& card)
{
    return QRectF(card.left() + FavoriteMarkPadding, card.top() + FavoriteMarkPadding, FavoriteMarkDiameter,
                  FavoriteMarkDiameter);
}

void FavoriteItemView::loadThumbnail()
{
    // Once asked for, a card keeps its answer: a failed address is not asked
    // again while the card lives (the page asks afresh on the next visit).
    if (isThumbnailLoading() || !m_source.isNull() || m_thumbnailFailed)
        return;
    // Nothing is recorded for an unusable address, so every later call checks it again.
    if (!isUsableAddress(m_favoriteItem.wallpaper.thumbnailUrl))
        return; // the spinner stays
    setThumbnailLoading(true);
    const int generation = m_generation;
    m_services.thumbnails.loadThumbnail(m_favoriteItem.wallpaper, this, [this, generation](QImage image) {
        // A stale reply returns before it can touch the loading flag, which the reset in
        // setFavoriteItem already cleared.
        if (generation != m_generation)
            return;
        setThumbnailLoading(false);
        // A null image marks the fetch as failed, and the grey fill stays.
        if (image.isNull()) {
            m_thumbnailFailed = true;
            return;
        }
        // The uncropped image is kept so a resize can crop it again without fetching.
        m_source = image;
        showThumbnail(image);
    });
}

void FavoriteItemView::showThumbnail(const QImage& source)
{
    // The target size is captured now; the reply is dropped if the card has been resized since,
    // because that resize started its own crop.
    const QSize size = thumbnailPixelSize();
    const int generation = m_generation;
    m_services.scheduler.runInBackground(
        this, [source, size] { return Painting::coverImage(source, size); },
        [this, generation, size](QImage image) {
            if (generation != m_generation || size != thumbnailPixelSize())
                return; // a newer record or size is on its way
            setThumbnail(image);
        });
}

void FavoriteItemView::resizeEvent(QResizeEvent* event)
{
    LibraryCard::resizeEvent(event);
    // Crops again only once a source exists and the shown crop no longer matches the card's pixel
    // size.
    if (!m_source.isNull() && thumbnail().size() != thumbnailPixelSize())
        showThumbnail(m_source);
}

void FavoriteItemView::paintFace(QPainter& painter, const QRectF& card)
{
    // The dark base lies under everything, so the 0.3-opacity grey placeholder appears over black.
    painter.fillRect(card, black(0.8));
    if (hasThumbnail())
        paintFilled(painter, card, thumbnail());
    else
        painter.fillRect(card, Palette::withOpacity(Palette::gray(), 0.3));

    // Pen and brush changes are confined here; the painter goes back to its state as it was handed
    // in.
    painter.save();
    painter.setPen(Qt::NoPen);
    if (m_favoriteItem.wallpaper.isVideo) {
        const QRectF mark = videoMarkRect(card);
        painter.setBrush(black(0.5));
        painter.drawEllipse(mark);
        SymbolIcon::paint(painter, mark, QStringLiteral("play.circle.fill"), kTitle2Size, Qt::white);
    }
    // The heart is drawn on every card, video or not.
    const QRectF heart = favoriteMarkRect(card);
    painter.setBrush(white(0.9));
    painter.drawEllipse(heart);
    SymbolIcon::paint(painter, heart, QStringLiteral("heart.fill"), kFavoriteCaptionSize, Palette::red());
    painter.restore();
}

std::optional<LibraryCard::InfoPanel> FavoriteItemView::infoPanel() const
{
    InfoPanel panel;
    panel.title = shownTitle(m_favoriteItem.wallpaper);
    panel.subtitle = isolatedValue(
        CatalogueRenditions::sizeLabel(m_favoriteItem.wallpaper.width, m_favoriteItem.wallpaper.height));
    panel.subtitleColor = white(0.8);
    panel.padding = PanelPadding;
    panel.fadeOpacity = 0.7;
    return panel;
}

} // namespace muralis
