#pragma once

#include "catalog/FavoriteItem.h"
#include "screens/library/LibraryCard.h"

#include <QImage>

#include <functional>

namespace muralis {

class ActivitySpinner;
class AppServices;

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
    static constexpr qreal PanelTextSpacing = 4;
    static constexpr int AltLines = 2;

    FavoriteItemView(AppServices& services, const FavoriteItem& favoriteItem, std::function<void()> onTap,
                     QWidget* parent = nullptr);

    const FavoriteItem& favoriteItem() const { return m_favoriteItem; }
    // A newer record of the same favourite.
    void setFavoriteItem(const FavoriteItem& favoriteItem);
    bool hasThumbnail() const { return !m_thumbnailImage.isNull(); }
    bool isThumbnailLoading() const { return m_thumbnailLoading; }
    bool isSpinnerShown() const;

    // Where the two marks sit on a resting card.
    static QRectF videoMarkRect(const QRectF& card);
    static QRectF favoriteMarkRect(const QRectF& card);

    // Asks the media cache for the thumbnail, unless it is here or on its way.
    void loadThumbnail();
    void appearOnScreen() override;

protected:
    void paintFace(QPainter& painter, const QRectF& card) override;
    void layoutOnCard() override;
    void handleTap() override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Scales the picture for the card's size off the GUI thread, then shows it.
    void showThumbnail(const QImage& source);
    void paintHoverPanel(QPainter& painter, const QRectF& card);
    QRectF panelRect(const QRectF& card) const;

    AppServices& m_services;
    FavoriteItem m_favoriteItem;
    std::function<void()> m_onTap;
    QImage m_source;           // the cache's picture, as it came
    QImage m_thumbnailImage;   // the same, cropped and scaled for the card
    bool m_thumbnailLoading = false;
    bool m_thumbnailFailed = false;   // nothing came: not asked again for this record
    bool m_wantsThumbnail = false;    // the card has been on screen
    int m_generation = 0;      // a newer record or size wins over a late answer
    ActivitySpinner* m_spinner = nullptr;
};

} // namespace muralis
