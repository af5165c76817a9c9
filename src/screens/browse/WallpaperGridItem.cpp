/*
 * The card widget for one catalogue item in the online grid, sized from the grid's width and
 * column count and drawn with its thumbnail or a placeholder. The constructor builds its child
 * widgets and sizes the card; showing it loads the thumbnail through the thumbnail cache, and
 * hiding it stops any video preview. Three sources feed one hover state: the pointer, the grid's
 * keyboard focus and the set pill's open menu. That state animates `m_hover`, which grows the
 * drawn card, shows the action bar and the credit, and drives the video layer. `paintEvent` draws
 * the frame, then the placeholder or the thumbnail, then the video loading layer; while a video
 * frame is shown, only the card's rounded corners outside the video are repainted.
 */
#include "screens/browse/WallpaperGridItem.h"

#include "app/LanguageChangeListener.h"
#include "app/display/WallpaperActionButton.h"
#include "base/LogCategories.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "catalog/ShownTitle.h"
#include "catalog/ThumbnailCache.h"
#include "catalog/UpdateManager.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "engine/DisplayManager.h"
#include "engine/WallpaperResultNotice.h"
#include "kit/ActionButton.h"
#include "kit/ActivitySpinner.h"
#include "kit/CardFrame.h"
#include "kit/FocusRing.h"
#include "kit/Motion.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"
#include "kit/VideoPlayerView.h"
#include "platform/Scheduler.h"
#include "screens/browse/CardActionBar.h"
#include "screens/browse/CardHoverPreview.h"
#include "screens/browse/PhotographerCredit.h"
#include "screens/browse/VideoBadge.h"
#include "screens/library/LibraryActions.h"

#include <QCursor>
#include <QDebug>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace muralis {

namespace {

// Both `cardSize` and `columnsThatFit` take this off the available width before sharing out the
// columns.
constexpr qreal kGridPadding = 48; // 24 on each side of the grid
constexpr qreal kColumnSpacing = 16;
constexpr qreal kMinimumVerticalWidth = 210;
constexpr qreal kMinimumWidth = 280;
constexpr qreal kPlaceholderSymbolSize = 32;
constexpr qreal kSpinnerScale = 0.8;
constexpr qreal kCaptionSize = 11;

// A gray from the palette at the given opacity, used by the placeholder's fill, symbol and
// caption.
QColor gray(double opacity)
{
    return Palette::withOpacity(Palette::gray(), opacity);
}

} // namespace

// Shares the width left after the padding and the gaps equally among the columns, but never goes
// below the orientation's smallest width, so too many columns make cards wider than their share. A
// column count of zero or less counts as one. Example: width 1000 with 3 landscape columns gives
// (1000 − 48 − 32) / 3 ≈ 306.67 wide.
QSizeF WallpaperGridItem::cardSize(WallpaperOrientation orientation, qreal availableWidth, int columnCount)
{
    const int columns = std::max(1, columnCount);
    const double base = (double(availableWidth) - kGridPadding - kColumnSpacing * (columns - 1)) / columns;
    if (orientation == WallpaperOrientation::vertical) {
        const double width = std::max(base, double(kMinimumVerticalWidth));
        // Portrait cards are 3:4, so the height is four thirds of the width.
        return {width, width * 4.0 / 3.0};
    }
    const double width = std::max(base, double(kMinimumWidth));
    // Landscape cards are 16:9. Example: 306.67 wide gives 172.5 high.
    return {width, width * 9.0 / 16.0};
}

int WallpaperGridItem::columnsThatFit(WallpaperOrientation orientation, qreal availableWidth)
{
    const qreal smallest = orientation == WallpaperOrientation::vertical ? kMinimumVerticalWidth : kMinimumWidth;
    // n cards of width s fit when n·s + (n − 1)·16 + 48 ≤ W, which gives n ≤ (W − 48 + 16) / (s +
    // 16). Example: W = 1000 gives 968 / 296 = 3.27, so 3 landscape columns, and 968 / 226 = 4.28,
    // so 4 portrait ones. The result is never less than one.
    return std::max(1, int((availableWidth - kGridPadding + kColumnSpacing) / (smallest + kColumnSpacing)));
}

WallpaperGridItem::WallpaperGridItem(const WallpaperItem& wallpaper, WallpaperOrientation orientation,
                                     qreal availableWidth, int columnCount, const BrowseServices& services,
                                     QWidget* parent)
    : QWidget(parent)
    , m_wallpaper(wallpaper)
    , m_orientation(orientation)
    , m_availableWidth(availableWidth)
    , m_columnCount(columnCount)
    , m_services(services)
{
    setObjectName(QStringLiteral("card_") + wallpaper.id);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(accessibleNameFor(wallpaper));
    // The focus ring follows the card inside the hover margins, with the card's corner radius.
    FocusRing::setShape(this, QMarginsF(MarginX, MarginY, MarginX, MarginY), CornerRadius);

    m_spinner = new ActivitySpinner(this);
    m_spinner->setColor(Palette::accent());
    m_spinner->setScale(kSpinnerScale);

    m_downloadButton = new ActionButton(QStringLiteral("arrow.down.circle.fill"), L(QStringLiteral("download")),
                                        Palette::blue(), [this] { downloadWallpaper(); });
    m_downloadButton->setObjectName(QStringLiteral("downloadButton"));
    // The set pill reports each request's outcome through a handler that checks whether the notice
    // centre still exists.
    m_setButton = new WallpaperActionButton(wallpaper, services.displays, services.wallpapers, services.scheduler,
                                            handleSetWallpaperResult(services));
    m_favoriteButton = new ActionButton(QStringLiteral("heart"), L(QStringLiteral("favorite")), Palette::gray(),
                                        [this] { toggleFavorite(); });
    m_favoriteButton->setObjectName(QStringLiteral("favoriteButton"));
    // One name, and a state that says whether the item is a favourite.
    m_favoriteButton->setCheckable(true);
    // The bar holds the three pills and stays hidden until the card is hovered.
    m_actionBar = new CardActionBar(m_downloadButton, m_setButton, m_favoriteButton, this);
    m_actionBar->hide();
    // While the pill's display menu is open the card stays hovered, even when the
    // menu reaches beyond the card.
    connect(m_setButton, &WallpaperActionButton::hoveredChanged, this, &WallpaperGridItem::updateHoverState);

    // The credit exists only when the item names a photographer, so every later use checks
    // `m_credit`.
    if (!wallpaper.photographer.isEmpty()) {
        m_credit = new PhotographerCredit(
            wallpaper.photographer, wallpaper.photographerUrl, [services](const QUrl& url) { services.openUrl(url); },
            this);
        m_credit->hide();
    }
    // The hover preview, the badge and the white spinner exist only for videos, so photo cards
    // keep these pointers null.
    if (wallpaper.isVideo) {
        m_hoverPreview = new CardHoverPreview(wallpaper, services.previewVideos, services.scheduler, this);
        connect(m_hoverPreview, &CardHoverPreview::changed, this, &WallpaperGridItem::updateVideoLayer);
        m_badge = new VideoBadge(this);
        m_videoSpinner = new ActivitySpinner(this);
        m_videoSpinner->setColor(Qt::white);
        m_videoSpinner->setScale(LoadingSpinnerScale);
        m_videoSpinner->hide();
    }
    // Over the preview: the badge, the bar and the credit.
    if (m_badge)
        m_badge->raise();
    // These are raised over the video view, which is lowered when it is created, so the preview
    // always sits beneath them.
    m_actionBar->raise();
    if (m_credit)
        m_credit->raise();

    // A favourite toggled anywhere in the library updates this card's heart.
    connect(&m_services.library, &LibraryStore::favoriteItemsChanged, this, &WallpaperGridItem::updateFavoriteButton);
    // Titles of another length, or the set pill's chevron coming or going, fit the bar anew.
    LanguageChangeListener::follow(this, m_services.localization, [this] { retranslate(); });
    connect(&m_services.displays, &DisplayManager::hasMultipleDisplaysChanged, this,
            &WallpaperGridItem::layoutChildren);
    updateFavoriteButton();

    const QSizeF size = cardSize();
    // The widget's size is the card's size rounded up, plus the margins on both sides. Example:
    // 306.67 × 172.5 becomes 323 × 193.
    setFixedSize(int(std::ceil(size.width())) + 2 * MarginX, int(std::ceil(size.height())) + 2 * MarginY);
}

WallpaperGridItem::~WallpaperGridItem()
{
    // The card is going: its preview stops without asking it to redraw.
    if (m_hoverPreview) {
        disconnect(m_hoverPreview, nullptr, this, nullptr);
        m_hoverPreview->stop();
    }
}

// A new fixed size makes Qt send a resize event when the size differs, which drops the scaled
// thumbnail and places the children again.
void WallpaperGridItem::setGridValues(WallpaperOrientation orientation, qreal availableWidth, int columnCount)
{
    m_orientation = orientation;
    m_availableWidth = availableWidth;
    m_columnCount = columnCount;
    const QSizeF size = cardSize();
    setFixedSize(int(std::ceil(size.width())) + 2 * MarginX, int(std::ceil(size.height())) + 2 * MarginY);
}

// The card is centred in the widget minus its margins. Because the widget's size was rounded up,
// the card can sit a fraction of a pixel in from the margins.
QRectF WallpaperGridItem::cardRect() const
{
    const QSizeF size = cardSize();
    const QRectF inner = QRectF(rect()).adjusted(MarginX, MarginY, -MarginX, -MarginY);
    return QRectF(inner.center().x() - size.width() / 2.0, inner.center().y() - size.height() / 2.0, size.width(),
                  size.height());
}

// The card grows about its centre from scale 1 at `m_hover` 0 to 1.04 at 1. Example: 306.67 wide
// at full hover becomes 318.9, about 6.1 more on each side, which fits inside the margin of 8.
QRectF WallpaperGridItem::scaledCardRect() const
{
    const QRectF card = cardRect();
    const QSizeF size = card.size() * (1.0 + (HoverScale - 1.0) * m_hover);
    return QRectF(card.center().x() - size.width() / 2.0, card.center().y() - size.height() / 2.0, size.width(),
                  size.height());
}

WallpaperManager::ResultHandler WallpaperGridItem::handleSetWallpaperResult(const BrowseServices& services)
{
    // The engine answers on the main thread; the notice centre may be gone by then.
    QPointer<GlobalNotificationManager> notices = &services.notices;
    return [notices](const WallpaperManager::Result& result) {
        if (notices)
            reportWallpaperResult(*notices, result);
    };
}

bool WallpaperGridItem::isCreditShown() const
{
    return m_credit && m_credit->isVisible();
}

// Each time the card is shown it asks for its thumbnail; the flag in `loadThumbnail` stops a
// second request while one is pending.
void WallpaperGridItem::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    loadThumbnail();
}

// Only the video preview stops; the thumbnail stays for the next show.
void WallpaperGridItem::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    cleanup();
}

void WallpaperGridItem::loadThumbnail()
{
    if (m_loadStarted)
        return;
    // Both flags are set before the cache is called, because a memory hit runs the callback before
    // `loadThumbnail` returns and clears them again.
    m_loadStarted = true;
    m_isLoading = true;
    // The spinner shows only when there is no picture yet, so a reload never covers an image that
    // is already shown.
    m_spinner->setVisible(m_thumbnail.isNull());
    // The callback checks this guard so that it does nothing once the card has been destroyed.
    QPointer<WallpaperGridItem> self(this);
    // Memory first (answered before this returns), then the cache's file, then the address.
    m_services.thumbnails.loadThumbnail(m_wallpaper, this, [self](QImage image) {
        if (!self)
            return;
        // The flag is cleared on success and on failure alike, so a later show asks again.
        self->m_loadStarted = false;
        // On failure the placeholder stays, and with `m_isLoading` false its caption switches to
        // the "click_to_load" text.
        if (image.isNull()) {
            qCWarning(lcScreens).noquote()
                << "Failed to load thumbnail for" << self->m_wallpaper.id + QStringLiteral(":") << "no image";
        } else {
            self->setThumbnail(image);
        }
        self->m_isLoading = false;
        self->m_spinner->hide();
        self->update();
    });
}

void WallpaperGridItem::setThumbnail(const QImage& image)
{
    // The scaled copy is dropped so that the next paint rebuilds it from the new image.
    m_thumbnail = image;
    m_scaledThumbnail = QPixmap();
    update();
}

void WallpaperGridItem::enterEvent(QEnterEvent* event)
{
    handleHover(true);
    QWidget::enterEvent(event);
}

void WallpaperGridItem::leaveEvent(QEvent* event)
{
    handleHover(false);
    QWidget::leaveEvent(event);
}

void WallpaperGridItem::handleHover(bool hovering)
{
    m_pointerInside = hovering;
    updateHoverState();
}

void WallpaperGridItem::setKeyboardFocus(bool focused)
{
    m_keyboardFocus = focused;
    updateHoverState();
}

void WallpaperGridItem::recheckPointer(bool blocked)
{
    // A blocked pointer counts as outside. Otherwise the cursor's global position is mapped into
    // the card, and hover changes only when that answer differs from the current one.
    const bool inside = !blocked && isVisible() && rect().contains(mapFromGlobal(QCursor::pos()));
    if (inside != m_pointerInside)
        handleHover(inside);
}

QString WallpaperGridItem::accessibleNameFor(const WallpaperItem& wallpaper)
{
    QString title = shownTitle(wallpaper);
    // An item with no alt text, or with the item's missing-photo alt, counts as untitled.
    const bool untitled = wallpaper.alt.isEmpty() || wallpaper.alt == QLatin1String(WallpaperItem::MissingPhotoAlt);
    if (!wallpaper.isVideo && untitled && !wallpaper.photographer.isEmpty())
        title = L(QStringLiteral("photo_by")) + QLatin1Char(' ') + isolatedValue(wallpaper.photographer);
    return LibraryActions::cardName(title, wallpaper.isVideo, wallpaper.width, wallpaper.height);
}

void WallpaperGridItem::updateHoverState()
{
    // Any one of the three sources keeps the card hovered. The early return below stops a repeated
    // event from restarting the animation.
    const bool hovered = m_pointerInside || m_keyboardFocus || m_setButton->isMenuOpen();
    if (hovered == m_isHovered)
        return;
    m_isHovered = hovered;
    // Each animation step stores the value, moves the video layer (which follows the grown card)
    // and repaints.
    Motion::animate(this, m_hoverAnimation, m_hover, hovered ? 1.0 : 0.0, HoverMs, Motion::easeInOut(),
                    [this](double v) {
                        m_hover = v;
                        layoutVideoLayer();
                        update();
                    });
    m_actionBar->setVisible(hovered);
    if (m_credit) {
        // The credit shows only while hovered, and only while the update manager allows the Pexels
        // credit.
        const bool allowed = m_services.updates.isPexelsShowEnabled();
        m_credit->setVisible(hovered && allowed);
    }
    layoutChildren();

    if (m_hoverPreview) {
        m_hoverPreview->setHovered(hovered);
        updateVideoLayer();
    }
}

VideoPlayerPtr WallpaperGridItem::player() const
{
    // Photo cards, and video cards whose preview has no player yet, answer with an empty pointer.
    return m_hoverPreview ? m_hoverPreview->player() : VideoPlayerPtr();
}

bool WallpaperGridItem::isVideoLoading() const
{
    return m_hoverPreview && m_hoverPreview->isLoading();
}

void WallpaperGridItem::startVideoPreview()
{
    if (m_hoverPreview)
        m_hoverPreview->start();
}

void WallpaperGridItem::stopVideoPreview()
{
    if (m_hoverPreview)
        m_hoverPreview->stop();
}

void WallpaperGridItem::cleanup()
{
    stopVideoPreview();
}

bool WallpaperGridItem::isVideoPreviewShown() const
{
    // The view must exist, be visible and hold a frame; until the first frame arrives, the
    // thumbnail is still painted.
    return m_videoView && m_videoView->isVisibleTo(this) && m_videoView->hasFrame();
}

bool WallpaperGridItem::isVideoLoadingLayerShown() const
{
    // The dimmed layer shows while a hovered video card has no player yet and its preview reports
    // that it is loading.
    return m_wallpaper.isVideo && m_isHovered && !player() && isVideoLoading();
}

void WallpaperGridItem::updateVideoLayer()
{
    if (!m_wallpaper.isVideo)
        return;
    const VideoPlayerPtr shown = player();
    const bool showVideo = m_isHovered && shown;
    // The view is created on the first hover that has a player, and then kept for later hovers.
    if (showVideo && !m_videoView) {
        m_videoView = new VideoPlayerView(m_services.scheduler, this);
        m_videoView->setObjectName(QStringLiteral("previewVideo"));
        // Clicks and the hover belong to the card.
        m_videoView->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_videoView->lower();
        // The thumbnail stays until the first frame is there.
        connect(m_videoView, &VideoPlayerView::hasFrameChanged, this, [this] { update(); });
    }
    if (m_videoView) {
        // A player is handed over only when there is one, and the view is hidden whenever the card
        // is not hovered or has no player.
        if (shown)
            m_videoView->setPlayer(shown);
        layoutVideoLayer();
        m_videoView->setVisible(showVideo);
    }
    if (m_videoSpinner) {
        // Visibility is set before the layout because `layoutVideoLayer` only places a spinner
        // that is visible.
        m_videoSpinner->setVisible(isVideoLoadingLayerShown());
        layoutVideoLayer();
    }
    update();
}

void WallpaperGridItem::layoutVideoLayer()
{
    const QRectF card = scaledCardRect();
    // The ratio of drawn width to plain width scales the corner radius and the badge padding.
    // Example: at full hover, the radius is 18 × 1.04 = 18.72. The floor of 1 keeps a zero-width
    // card from dividing by zero.
    const qreal scale = card.width() / std::max<qreal>(1.0, cardRect().width());
    if (m_videoView) {
        m_videoView->setGeometry(card.toAlignedRect());
        m_videoView->setCornerRadius(ImageCornerRadius * scale);
    }
    if (m_badge) {
        const QSize badge = m_badge->size();
        // The badge sits in the grown card's top-right corner, BadgePadding in from its top and
        // right edges.
        m_badge->move(int(card.right() - BadgePadding * scale - badge.width()), int(card.top() + BadgePadding * scale));
    }
    if (m_videoSpinner && m_videoSpinner->isVisibleTo(this)) {
        const QSize spinner = m_videoSpinner->sizeHint();
        const qreal text = QFontMetrics(Palette::font(LoadingTextSize)).height();
        // This column matches the one in `paintVideoLoadingLayer`, so the child spinner sits
        // directly above the painted caption.
        const qreal top = card.center().y() - (spinner.height() + LoadingSpacing + text) / 2.0;
        m_videoSpinner->setGeometry(int(card.center().x() - spinner.width() / 2.0), int(top), spinner.width(),
                                    spinner.height());
    }
}

void WallpaperGridItem::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left-button release inside the card opens the preview, so pressing and then dragging
    // out does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openPreview();
    QWidget::mouseReleaseEvent(event);
}

void WallpaperGridItem::openPreview()
{
    m_showPreview = true;
    emit previewRequested(m_wallpaper);
}

void WallpaperGridItem::downloadWallpaper()
{
    // Downloads always ask for the "large" resolution.
    m_services.downloads.downloadWallpaper(m_wallpaper, QString::fromLatin1(DownloadResolution));
}

void WallpaperGridItem::toggleFavorite()
{
    m_services.library.toggleFavorite(m_wallpaper);
}

void WallpaperGridItem::updateFavoriteButton()
{
    // The checked state and the heart's symbol and colour follow the library: a filled red heart
    // for favourites, an outlined gray one otherwise.
    const bool favorite = m_services.library.isFavorite(m_wallpaper);
    m_favoriteButton->setChecked(favorite);
    if (favorite)
        m_favoriteButton->setLook(QStringLiteral("heart.fill"), L(QStringLiteral("favorite")), Palette::red());
    else
        m_favoriteButton->setLook(QStringLiteral("heart"), L(QStringLiteral("favorite")), Palette::gray());
    // Then the bar is fitted and placed again.
    layoutChildren();
}

void WallpaperGridItem::retranslate()
{
    setAccessibleName(accessibleNameFor(m_wallpaper));
    // The download pill keeps its icon and colour and takes only the new title.
    m_downloadButton->setLook(m_downloadButton->icon(), L(QStringLiteral("download")),
                              m_downloadButton->backgroundColor());
    m_setButton->retranslate();
    updateFavoriteButton();
}

void WallpaperGridItem::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The cached scaled thumbnail no longer fits the new size, so it is dropped.
    m_scaledThumbnail = QPixmap();
    layoutChildren();
}

void WallpaperGridItem::layoutChildren()
{
    const QRectF card = cardRect();
    const QSize spinner = m_spinner->sizeHint();
    // The loading spinner sits at the placeholder column's spinner slot, so it lines up with the
    // painted symbol and caption.
    m_spinner->setGeometry(QRect(
        QPoint(int(card.center().x() - spinner.width() / 2.0), int(placeholderLayout(card).spinnerTop)), spinner));
    // The bar may use at most the card's width minus the inset on each side. Example: a card
    // 306.67 wide leaves 306 − 16 = 290.
    m_actionBar->fitTo(int(std::floor(card.width())) - 2 * ActionBarInset);
    const QSize bar = m_actionBar->size();
    // The pills' own margins sit inside the bar: its visible bottom is 16 above the card's.
    const int barY = int(card.bottom()) - ActionBottomPadding - bar.height() + ActionButton::Margin;
    m_actionBar->setGeometry(int(card.center().x() - bar.width() / 2.0), barY, bar.width(), bar.height());
    // The bar and the credit are placed on the plain card rect, not the grown one, so they do not
    // move while the hover animates.
    if (m_credit) {
        const QSize credit = m_credit->sizeHint();
        m_credit->setGeometry(int(card.right()) - CreditPadding - credit.width(), int(card.top()) + CreditPadding,
                              credit.width(), credit.height());
    }
    layoutVideoLayer();
}

void WallpaperGridItem::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (isVideoPreviewShown()) {
        // Each new frame repaints what lies under the video: of the card, only the
        // corners outside its rounded clip show.
        const QRect video = m_videoView->geometry();
        const int corner = int(std::ceil(m_videoView->cornerRadius()));
        // The two inset rectangles form a plus shape that the video fully covers. Only the four
        // corner squares, each `corner` on a side, stay outside it. Example: a radius of 18.72
        // gives 19-pixel squares.
        const QRegion covered
            = QRegion(video.adjusted(corner, 0, -corner, 0)) + QRegion(video.adjusted(0, corner, 0, -corner));
        const QRegion visible = event->region() - covered;
        // When a frame's repaint lies entirely under the video, nothing is painted.
        if (visible.isEmpty())
            return;
        painter.setClipRegion(visible);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF card = cardRect();
    CardFrame({.cornerRadius = CornerRadius, .hoverScale = HoverScale}).paint(painter, card, m_hover);

    // Without a thumbnail the placeholder is painted even under a playing video, and only its
    // clipped corners show.
    if (m_thumbnail.isNull())
        paintPlaceholder(painter, card);
    else if (!isVideoPreviewShown())
        paintThumbnail(painter, card);
    if (isVideoLoadingLayerShown())
        paintVideoLoadingLayer(painter, card);
}

WallpaperGridItem::PlaceholderLayout WallpaperGridItem::placeholderLayout(const QRectF& card) const
{
    // A centred column: symbol, 12, then (while loading) the spinner and 8, then the caption.
    const qreal captionHeight = QFontMetrics(Palette::font(kCaptionSize)).height();
    // The spinner's slot, with its gap of 8, exists only while loading, so after a failure the
    // caption moves up under the symbol.
    const qreal spinnerHeight = m_isLoading ? m_spinner->sizeHint().height() + 8 : 0;
    const qreal content = kPlaceholderSymbolSize + 12 + spinnerHeight + captionHeight;
    PlaceholderLayout layout;
    // Example: with a 20-pixel spinner and a 14-pixel caption, the content is 32 + 12 + 28 + 14 =
    // 86, so the symbol starts 43 above the card's centre.
    layout.symbolTop = card.center().y() - content / 2.0;
    layout.spinnerTop = layout.symbolTop + kPlaceholderSymbolSize + 12;
    layout.textTop = layout.spinnerTop + spinnerHeight;
    return layout;
}

void WallpaperGridItem::paintPlaceholder(QPainter& painter, const QRectF& card)
{
    QLinearGradient fill(card.topLeft(), card.bottomLeft());
    fill.setColorAt(0.0, gray(0.1));
    fill.setColorAt(1.0, gray(0.05));
    painter.fillPath(Painting::roundedRect(card, ImageCornerRadius), fill);

    const PlaceholderLayout layout = placeholderLayout(card);
    const QRectF symbol(card.center().x() - kPlaceholderSymbolSize / 2.0, layout.symbolTop, kPlaceholderSymbolSize,
                        kPlaceholderSymbolSize);
    SymbolIcon::paint(painter, symbol,
                      m_wallpaper.isVideo ? QStringLiteral("video.fill") : QStringLiteral("photo.fill"),
                      kPlaceholderSymbolSize, gray(0.3));
    const QFont caption = Palette::font(kCaptionSize);
    painter.setFont(caption);
    painter.setPen(gray(m_isLoading ? 0.6 : 0.5));
    painter.drawText(QRectF(card.left(), layout.textTop, card.width(), QFontMetrics(caption).height()),
                     Qt::AlignHCenter | Qt::AlignTop,
                     L(m_isLoading ? QStringLiteral("loading") : QStringLiteral("click_to_load")));
}

void WallpaperGridItem::paintThumbnail(QPainter& painter, const QRectF& card)
{
    const qreal dpr = devicePixelRatioF();
    // The target is in device pixels, so the copy is also rebuilt when the card moves to a screen
    // with another pixel ratio.
    const QSize target = (card.size() * dpr).toSize();
    if (m_scaledThumbnail.isNull() || m_scaledThumbnail.size() != target) {
        // Fill the card and cut the overflow, keeping the picture's proportions.
        m_scaledThumbnail = QPixmap::fromImage(Painting::coverImage(m_thumbnail, target));
        // With the ratio set, the pixmap draws at the card's logical size.
        m_scaledThumbnail.setDevicePixelRatio(dpr);
    }
    const QPainterPath shape = Painting::roundedRect(card, ImageCornerRadius);
    painter.save();
    // Intersecting keeps any corner clip that `paintEvent` set while a video is shown.
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.drawPixmap(card.topLeft(), m_scaledThumbnail);
    painter.restore();
    QLinearGradient stroke(card.topLeft(), card.bottomLeft());
    stroke.setColorAt(0.0, QColor(255, 255, 255, int(255 * 0.2)));
    stroke.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.setPen(QPen(QBrush(stroke), 1.0));
    painter.setBrush(Qt::NoBrush);
    // The rim is a one-pixel line that fades from 20% white at the top to nothing at the bottom.
    // It is drawn half a pixel inside, with the radius cut by 0.5, so it lies on pixel centres
    // within the image's corners.
    painter.drawPath(Painting::roundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), ImageCornerRadius - 0.5));
}

void WallpaperGridItem::paintVideoLoadingLayer(QPainter& painter, const QRectF& card)
{
    // The whole image area is dimmed with black at 30% opacity, an alpha of 76.
    painter.fillPath(Painting::roundedRect(card, ImageCornerRadius), QColor(0, 0, 0, int(255 * LoadingLayerOpacity)));
    // A centred column: the white spinner (a child), 8, then the caption.
    const QFont font = Palette::font(LoadingTextSize);
    const qreal text = QFontMetrics(font).height();
    // A card with no video spinner reserves no height for it, so the caption alone is centred.
    const qreal spinner = m_videoSpinner ? m_videoSpinner->sizeHint().height() : 0;
    const qreal top = card.center().y() - (spinner + LoadingSpacing + text) / 2.0;
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(card.left(), top + spinner + LoadingSpacing, card.width(), text),
                     Qt::AlignHCenter | Qt::AlignTop, L(QStringLiteral("loading_video")));
}

} // namespace muralis
