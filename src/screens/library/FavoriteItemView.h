#pragma once

#include "catalog/FavoriteItem.h"
#include "screens/library/LibraryCard.h"
#include "screens/library/LibraryServices.h"

#include <QImage>

#include <functional>

namespace muralis {

// One card of the favourites grid: the favourite's thumbnail (a grey card with a
// spinner until it is in), a heart in the top leading corner, a play mark in the
// top trailing corner for a video and, under the pointer, the description and
// size. The thumbnail comes through the media cache, so a picture the program
// has seen before is not fetched again. A click hands over to the page.
class FavoriteItemView final : public LibraryCard {
    Q_OBJECT
public:
    static constexpr qreal HoverScale = 1.02;
    static constexpr int HoverDurationMs = 200;
    static constexpr qreal SpinnerScale = 0.8;
    static constexpr qreal VideoMarkDiameter = 32;
    static constexpr qreal VideoMarkPadding = 18;
    static constexpr qreal FavoriteMarkDiameter = 20;
    static constexpr qreal FavoriteMarkPadding = 8;
    static constexpr qreal PanelPadding = 8;

    FavoriteItemView(const LibraryServices& services, const FavoriteItem& favoriteItem, std::function<void()> onTap,
                     QWidget* parent = nullptr);

    const FavoriteItem& favoriteItem() const { return m_favoriteItem; }
    // A newer record of the same favourite.
    void setFavoriteItem(const FavoriteItem& favoriteItem);

    // Where the two marks sit on a resting card.
    static QRectF videoMarkRect(const QRectF& card);
    static QRectF favoriteMarkRect(const QRectF& card);

    // Asks the media cache for the thumbnail, unless it is here or on its way.
    void loadThumbnail();

protected:
    void paintFace(QPainter& painter, const QRectF& card) override;
    void thumbnailWanted() override { loadThumbnail(); }
    // The spinner turns until a picture is in, also when none will come.
    bool showsSpinner() const override { return !hasThumbnail(); }
    std::optional<InfoPanel> infoPanel() const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Scales the picture for the card's size off the GUI thread, then shows it.
    void showThumbnail(const QImage& source);

    LibraryServices m_services;
    FavoriteItem m_favoriteItem;
    QImage m_source;                // the cache's picture, as it came; the thumbnail is it cropped and scaled
    bool m_thumbnailFailed = false; // nothing came: not asked again for this record
    int m_generation = 0;           // a newer record or size wins over a late answer
};

} // namespace muralis
