#pragma once

#include "catalog/WallpaperItem.h"
#include "catalog/WallpaperOrientation.h"
#include "engine/WallpaperManager.h"
#include "kit/VideoPlayer.h"
#include "platform/Scheduler.h"
#include "screens/browse/BrowseServices.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace muralis {

class ActionButton;
class ActivitySpinner;
class CardActionBar;
class CardHoverPreview;
class GlobalNotificationManager;
class PhotographerCredit;
class VideoBadge;
class VideoPlayerView;
class WallpaperActionButton;

// The card of one catalogue item in the online grid: its thumbnail (from the media
// cache, else a placeholder), a play badge on videos and, while the pointer is over
// it, a bar to download it, set it as the wallpaper (on all displays or, from the
// pill's menu, on one) and mark it as a favourite, with the photographer's credit.
// The outcome of a set request comes back as an in-app notice.
//
// A video card shows its hover preview (CardHoverPreview) in place of its thumbnail,
// under a dimmed loading layer while the rendition is fetched.
class WallpaperGridItem final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal CornerRadius = 20;
    static constexpr qreal ImageCornerRadius = 18;
    static constexpr qreal HoverScale = 1.04;
    static constexpr int HoverMs = 200;
    static constexpr int ActionBottomPadding = 16;
    // The least room between the action bar and the card's sides; a bar that would
    // come nearer tightens (CardActionBar).
    static constexpr int ActionBarInset = 8;
    static constexpr int BadgePadding = 8;
    static constexpr int CreditPadding = 12;
    // Room around the card for its hover growth and shadow; together they make the
    // grid's gaps (16 between columns, 20 between rows).
    static constexpr int MarginX = 8;
    static constexpr int MarginY = 10;
    static constexpr const char* DownloadResolution = "large";
    static constexpr qreal LoadingLayerOpacity = 0.3;
    static constexpr qreal LoadingSpinnerScale = 0.8;
    static constexpr qreal LoadingTextSize = 12;
    static constexpr int LoadingSpacing = 8;

    WallpaperGridItem(const WallpaperItem& wallpaper, WallpaperOrientation orientation, qreal availableWidth,
                      int columnCount, const BrowseServices& services, QWidget* parent = nullptr);
    ~WallpaperGridItem() override;

    // Width and height of the card for the grid's width and column count.
    static QSizeF cardSize(WallpaperOrientation orientation, qreal availableWidth, int columnCount);
    // How many cards of their smallest width fit side by side in `availableWidth` (at least one).
    static int columnsThatFit(WallpaperOrientation orientation, qreal availableWidth);
    QSizeF cardSize() const { return cardSize(m_orientation, m_availableWidth, m_columnCount); }
    // The page's grid changed size or orientation rule.
    void setGridValues(WallpaperOrientation orientation, qreal availableWidth, int columnCount);

    // The completion of a set request: reports the answer as a notice (nothing for a
    // request that a newer one replaced).
    static WallpaperManager::ResultHandler handleSetWallpaperResult(const BrowseServices& services);

    const WallpaperItem& wallpaper() const { return m_wallpaper; }
    bool isLoading() const { return m_isLoading; }
    bool hasThumbnail() const { return !m_thumbnail.isNull(); }
    QImage thumbnailImage() const { return m_thumbnail; }
    bool isHovered() const { return m_isHovered; }
    bool showPreview() const { return m_showPreview; }
    bool isCreditShown() const;

    // The hover preview (video cards): its player once there is one, whether it is
    // being fetched, and whether it is on show in place of the thumbnail.
    VideoPlayerPtr player() const;
    bool isVideoLoading() const;
    bool isVideoPreviewShown() const;
    bool isVideoLoadingLayerShown() const;
    VideoPlayerView* videoView() const { return m_videoView; }

    void loadThumbnail();
    void handleHover(bool hovering);
    // The grid's keyboard focus is on this card (or one of its buttons): it shows its
    // hover look, as under the pointer.
    void setKeyboardFocus(bool focused);
    bool hasKeyboardFocus() const { return m_keyboardFocus; }
    // Takes the hover from where the pointer really is (none while `blocked`).
    void recheckPointer(bool blocked);
    // What a screen reader calls the card: its title, photo or video, and its size.
    static QString accessibleNameFor(const WallpaperItem& wallpaper);
    void startVideoPreview();
    void stopVideoPreview();
    // The card leaves the screen: its preview stops.
    void cleanup();
    void openPreview();
    void downloadWallpaper();
    void toggleFavorite();

    ActionButton* downloadButton() const { return m_downloadButton; }
    ActionButton* favoriteButton() const { return m_favoriteButton; }
    WallpaperActionButton* setWallpaperButton() const { return m_setButton; }
    CardActionBar* actionBar() const { return m_actionBar; }
    PhotographerCredit* credit() const { return m_credit; }

signals:
    // A click asks for the item's preview.
    void previewRequested(const muralis::WallpaperItem& wallpaper);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct PlaceholderLayout {
        qreal symbolTop = 0;
        qreal spinnerTop = 0;
        qreal textTop = 0;
    };
    QRectF cardRect() const;
    // The card as drawn now, grown by the hover scale.
    QRectF scaledCardRect() const;
    PlaceholderLayout placeholderLayout(const QRectF& card) const;
    void setThumbnail(const QImage& image);
    void updateHoverState();
    void updateFavoriteButton();
    // The interface language changed: the pills take their new titles.
    void retranslate();
    void layoutChildren();
    void paintPlaceholder(QPainter& painter, const QRectF& card);
    void paintThumbnail(QPainter& painter, const QRectF& card);
    void paintVideoLoadingLayer(QPainter& painter, const QRectF& card);
    void updateVideoLayer();
    void layoutVideoLayer();

    WallpaperItem m_wallpaper;
    WallpaperOrientation m_orientation;
    qreal m_availableWidth;
    int m_columnCount;
    BrowseServices m_services;

    QImage m_thumbnail;
    QPixmap m_scaledThumbnail; // the thumbnail filled into the card, made once per size
    bool m_isLoading = true;
    bool m_loadStarted = false;
    bool m_showPreview = false;
    bool m_pointerInside = false;
    bool m_keyboardFocus = false;
    bool m_isHovered = false;
    double m_hover = 0.0;
    QPointer<QVariantAnimation> m_hoverAnimation;

    ActivitySpinner* m_spinner = nullptr;
    CardActionBar* m_actionBar = nullptr;
    ActionButton* m_downloadButton = nullptr;
    WallpaperActionButton* m_setButton = nullptr;
    ActionButton* m_favoriteButton = nullptr;
    PhotographerCredit* m_credit = nullptr;

    CardHoverPreview* m_hoverPreview = nullptr; // video cards only
    VideoBadge* m_badge = nullptr;
    VideoPlayerView* m_videoView = nullptr;
    ActivitySpinner* m_videoSpinner = nullptr;
};

} // namespace muralis
