// The preview sheet: its parts, its look, loading its media and following the
// item's downloads, and its end. The actions of its buttons are in
// WallpaperPreviewViewActions.cpp.
#include "screens/browse/WallpaperPreviewView.h"

#include "app/display/DisplaySelectionPopover.h"
#include "base/LogCategories.h"
#include "catalog/CatalogueRenditions.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "catalog/PreviewVideos.h"
#include "catalog/ShownTitle.h"
#include "catalog/ThumbnailCache.h"
#include "catalog/UpdateManager.h"
#include "catalog/UrlPolicy.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "kit/AccessibleRole.h"
#include "kit/ActivitySpinner.h"
#include "kit/CircularProgressView.h"
#include "kit/CloseButton.h"
#include "kit/GlobalFloatingNotification.h"
#include "kit/Motion.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/WallpaperSettingOverlay.h"
#include "platform/UrlOpener.h"
#include "screens/browse/CustomResolutionView.h"
#include "screens/browse/DownloadProgressPanel.h"
#include "screens/browse/PhotographerCredit.h"
#include "screens/browse/PreviewActionBar.h"
#include "screens/browse/PreviewFullScreenLayer.h"
#include "screens/browse/PreviewImageView.h"
#include "screens/browse/PreviewVideoBox.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

namespace muralis {

namespace {

// The stage behind the media: dark, so that the white texts and the videos read well.
const QColor kStage(0x20, 0x23, 0x2b);
const QColor kBackdrop(0x17, 0x19, 0x1f);
constexpr int kScreenMarginX = 16;
constexpr int kScreenMarginY = 48; // the title bar and a little room
constexpr qreal kCloseSpringResponse = 0.5;
constexpr qreal kCloseSpringDamping = 0.7;

} // namespace

WallpaperPreviewView::WallpaperPreviewView(const WallpaperItem& wallpaper, const WallpaperPreviewServices& services,
                                           QWidget* parent)
    : QWidget(parent)
    , m_wallpaper(wallpaper)
    , m_services(services)
{
    setObjectName(QStringLiteral("wallpaperPreviewView"));
    setWindowTitle(L(QStringLiteral("preview")));
    // A sheet over the window: a screen reader hears a dialog named by the item it shows.
    AccessibleRole::set(this, QAccessible::Dialog);
    setAccessibleName(shownTitle(m_wallpaper));
    setAccessibleDescription(L(QStringLiteral("preview")));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // It takes the keys its controls leave (Escape), but is no stop of Tab itself.
    setFocusPolicy(Qt::ClickFocus);
    const QScreen* screen = QGuiApplication::primaryScreen();
    setFixedSize(sheetSize(screen ? screen->availableGeometry().size() : QSize(SheetWidth, SheetHeight)));
    buildParts();
}

WallpaperPreviewView::~WallpaperPreviewView()
{
    // The layers outlive this part of the sheet while it goes: they ask it nothing more.
    disconnect(&m_services.notices, nullptr, this, nullptr);
    if (m_cornerNotice)
        m_cornerNotice->setShownElsewhere({});
    shutDown();
}

CustomResolutionView* WallpaperPreviewView::customResolutionSheet() const
{
    return m_customSheet.data();
}

QSize WallpaperPreviewView::sheetSize(const QSize& available)
{
    return {std::min(SheetWidth, available.width() - 2 * kScreenMarginX),
            std::min(SheetHeight, available.height() - kScreenMarginY)};
}

void WallpaperPreviewView::buildParts()
{
    Scheduler& scheduler = m_services.scheduler;

    CloseButton::Look look;
    look.size = CloseSize;
    look.symbolSize = CloseSymbolSize;
    look.symbolColor = Qt::white;
    look.fill = QColor(255, 255, 255, 46);
    look.rim = Palette::withOpacity(Qt::white, 0.5);
    look.rimEnd = Palette::withOpacity(Qt::white, 0.1);
    look.rimWidth = 2;
    look.shadows = {{QColor(0, 0, 0, int(255 * 0.4)), 12, 6}};
    look.hoverScale = CloseHoverScale;
    look.hoverRotation = CloseHoverRotation;
    look.hoverMs = Motion::springDurationMs(kCloseSpringResponse);
    look.hoverCurve = Motion::spring(kCloseSpringDamping);
    m_closeButton = new CloseButton(
        look, [this] { dismiss(); }, this);

    m_spinner = new ActivitySpinner(this);
    m_spinner->setColor(Qt::white);
    m_spinner->setScale(SpinnerScale);
    m_progress = new DownloadProgressPanel(scheduler, m_wallpaper.isVideo, this);
    // Where the media would be, the reason they are not.
    m_problemLabel = new QLabel(this);
    m_problemLabel->setObjectName(QStringLiteral("previewProblem"));
    m_problemLabel->setAlignment(Qt::AlignCenter);
    m_problemLabel->setWordWrap(true);
    m_problemLabel->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 0.85); font-size: 15px;"));
    m_problemLabel->hide();

    if (m_wallpaper.isVideo) {
        m_videoBox = new PreviewVideoBox(m_wallpaper, m_services.library, m_services.downloads, m_services.displays,
                                         scheduler, this);
        connect(m_videoBox, &PreviewVideoBox::clicked, this, &WallpaperPreviewView::dismiss);
        connect(m_videoBox, &PreviewVideoBox::hoveredChanged, this, [this](bool hovered) {
            m_isVideoHovered = hovered;
            updateCredit();
        });
    } else {
        m_imageView = new PreviewImageView(this);
        // The photo is heard by what it shows; what a press does is its description.
        m_imageView->setAccessibleName(shownTitle(m_wallpaper));
        m_imageView->setAccessibleDescription(L(QStringLiteral("show_full_screen")));
        connect(m_imageView, &PreviewImageView::clicked, this, &WallpaperPreviewView::enterFullScreen);
        connect(m_imageView, &PreviewImageView::hoveredChanged, this, [this](bool hovered) {
            m_isImageHovered = hovered;
            updateCredit();
        });
    }

    // The credit lies above the media, so the pointer can reach it.
    m_creditHolder = new QWidget(this);
    m_creditHolder->setAttribute(Qt::WA_TranslucentBackground);
    auto* creditLayout = new QVBoxLayout(m_creditHolder);
    creditLayout->setContentsMargins(0, 0, 0, 0);
    UrlOpener* opener = &m_services.urlOpener;
    m_credit = new PhotographerCredit(
        m_wallpaper.photographer, m_wallpaper.photographerUrl,
        [opener](const QUrl& url) {
            if (UrlPolicy::isOpenableInBrowser(url))
                opener->open(url);
        },
        m_creditHolder);
    m_credit->setAlignment(Qt::AlignLeft);
    creditLayout->addWidget(m_credit);

    m_actionBar = new PreviewActionBar(
        m_wallpaper, m_services.library, m_services.downloads, scheduler,
        CatalogueRenditions::downloadResolutions(m_wallpaper, m_services.downloads.mainScreenPixels()), this, this);
    connect(m_actionBar, &PreviewActionBar::downloadRequested, this, &WallpaperPreviewView::startDownload);
    connect(m_actionBar, &PreviewActionBar::customResolutionRequested, this,
            &WallpaperPreviewView::openCustomResolution);
    connect(m_actionBar, &PreviewActionBar::setWallpaperRequested, this, &WallpaperPreviewView::setWallpaperTapped);
    connect(m_actionBar, &PreviewActionBar::favoriteRequested, this, &WallpaperPreviewView::toggleFavorite);

    m_fullScreen = new PreviewFullScreenLayer(scheduler, this);
    m_fullScreen->hide();
    connect(m_fullScreen, &PreviewFullScreenLayer::exitRequested, this, &WallpaperPreviewView::exitFullScreen);
    // The close button lies above the media: a large photo's shadow reaches into the
    // header, and whatever lies on top there takes the click. (The full-screen layer
    // comes above it when it shows.)
    m_closeButton->raise();

    // The sheet is a window of its own: its notices show inside it, the main
    // window's stay hidden under it. The item's download shows in the middle of the
    // sheet: the corner does not tell it again.
    m_cornerNotice = new GlobalFloatingNotification(m_services.notices, this);
    m_cornerNotice->setShownElsewhere([this](const QString& key) {
        const QString prefix = QStringLiteral("download_");
        return areaState() == PreviewAreaState::downloadProgress && key.startsWith(prefix)
            && acceptsProgress(m_wallpaper.id, key.mid(prefix.size()));
    });
    // Its place is the header's leading corner, across from the close button; the
    // media make room below it while it shows.
    connect(m_cornerNotice, &GlobalFloatingNotification::coveredAreaChanged, this, &WallpaperPreviewView::layoutParts);
    m_centreNotice = new WallpaperSettingOverlay(m_services.notices, this);
    // The centre card dims the sheet and takes its clicks: the credit, a link that
    // cannot be followed then, steps out from under it.
    connect(&m_services.notices, &GlobalNotificationManager::activeNotificationsChanged, this,
            &WallpaperPreviewView::updateCredit);

    connect(&m_services.updates, &UpdateManager::updateInfoChanged, this, &WallpaperPreviewView::updateCredit);
    updatePreviewArea();
}

void WallpaperPreviewView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (const QScreen* screen = this->screen())
        setFixedSize(sheetSize(screen->availableGeometry().size()));
    handleAppear();
}

void WallpaperPreviewView::handleAppear()
{
    if (m_appeared || m_closed)
        return;
    m_appeared = true;
    if (m_wallpaper.isVideo)
        loadVideoPreview();
    else
        loadImagePreview();
    registerObservers();
}

// --- Look -------------------------------------------------------------------

void WallpaperPreviewView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

bool WallpaperPreviewView::event(QEvent* event)
{
    // A button of the bar changed its text ("Favorite" to "In favorites"): the bar
    // takes its new width, centred again, before its buttons can overlap.
    if (event->type() == QEvent::LayoutRequest)
        layoutParts();
    return QWidget::event(event);
}

void WallpaperPreviewView::layoutParts()
{
    const QRect area = rect();
    const QSize close = m_closeButton->size();
    // In the trailing top corner: the left one in a right-to-left window.
    const int closeCentreX = isRightToLeft() ? area.left() + HeaderPadding + CloseBoxSize / 2
                                             : area.right() + 1 - HeaderPadding - CloseBoxSize / 2;
    const QPoint closeCentre(closeCentreX, HeaderPadding + CloseBoxSize / 2);
    m_closeButton->move(closeCentre - QPoint(close.width() / 2, close.height() / 2));

    m_actionBar->adjustSize();
    const QSize bar = m_actionBar->sizeHint();
    const int barTop = area.bottom() + 1 - ActionBarBottomPadding - bar.height();
    m_actionBar->setGeometry((area.width() - bar.width()) / 2, barTop, bar.width(), bar.height());

    // The preview area between the header (with the notice card, when one shows)
    // and the bar; the media shrink with it.
    int previewTop = HeaderPadding + CloseBoxSize;
    if (m_cornerNotice) {
        m_cornerNotice->setPlace(GlobalFloatingNotification::Corner::topLeading, HeaderPadding,
                                 area.width() - 2 * HeaderPadding - CloseBoxSize - NoticeGap);
        const QRect notice = m_cornerNotice->coveredArea();
        if (!notice.isEmpty())
            previewTop = std::max(previewTop, notice.bottom() + 1 + NoticeGap);
    }
    const QRect preview(PreviewPaddingX, previewTop, area.width() - 2 * PreviewPaddingX, barTop - previewTop);
    const QSize room(preview.width() - 2 * MediaMarginX, preview.height() - 2 * MediaMarginY);
    const QPoint centre = preview.center();

    const QSize spinner = m_spinner->sizeHint();
    m_spinner->setGeometry(QRect(centre - QPoint(spinner.width() / 2, spinner.height() / 2), spinner));
    m_previewCentre = centre;
    placeProgress();
    const int problemWidth = std::max(1, std::min(room.width(), VideoBoxSize.width() / 2));
    const int problemHeight = m_problemLabel->heightForWidth(problemWidth);
    m_problemLabel->setGeometry(centre.x() - problemWidth / 2, centre.y() - problemHeight / 2, problemWidth,
                                std::max(problemHeight, m_problemLabel->sizeHint().height()));

    QRect media;
    int creditPadding = ImageCreditPadding;
    if (m_videoBox) {
        const QSize box = VideoBoxSize.scaled(room.boundedTo(VideoBoxSize), Qt::KeepAspectRatio);
        m_videoBox->setBoxSize(box);
        m_videoBox->move(centre - QPoint(m_videoBox->width() / 2, m_videoBox->height() / 2));
        media = m_videoBox->boxRect().translated(m_videoBox->pos());
        creditPadding = VideoCreditPadding;
    } else {
        m_imageView->setMaximumPictureSize(room.boundedTo(ImageMaxSize));
        m_imageView->move(centre - QPoint(m_imageView->width() / 2, m_imageView->height() / 2));
        media = m_imageView->pictureRect().translated(m_imageView->pos());
    }
    const QSize credit = m_credit->sizeHint();
    m_creditHolder->setGeometry(media.left() + creditPadding, media.bottom() + 1 - creditPadding - credit.height(),
                                credit.width(), credit.height());
    m_fullScreen->setGeometry(area);
}

void WallpaperPreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    // The backdrop shows only outside the card's rounded corners.
    painter.fillRect(area, kBackdrop);
    QLinearGradient shade(area.center(), QPointF(area.center().x(), area.bottom()));
    shade.setColorAt(0.0, QColor(0, 0, 0, int(255 * 0.1)));
    shade.setColorAt(1.0, QColor(0, 0, 0, int(255 * 0.3)));
    painter.fillRect(area, shade);

    const QPainterPath card = Painting::roundedRect(area.adjusted(1, 1, -1, -1), CardCornerRadius);
    painter.fillPath(card, kStage);
    painter.fillPath(card, materialColor(Material::UltraThin).darker(300));
    QLinearGradient sheen(area.topLeft(), area.bottomRight());
    sheen.setColorAt(0.0, QColor(255, 255, 255, int(255 * 0.1)));
    sheen.setColorAt(0.5, QColor(255, 255, 255, 0));
    sheen.setColorAt(1.0, Palette::withOpacity(Palette::blue(), 0.05));
    painter.fillPath(card, sheen);
    QLinearGradient rim(area.topLeft(), area.bottomRight());
    rim.setColorAt(0.0, QColor(255, 255, 255, int(255 * 0.3)));
    rim.setColorAt(0.5, QColor(255, 255, 255, int(255 * 0.1)));
    rim.setColorAt(1.0, Palette::withOpacity(Palette::blue(), 0.2));
    painter.setPen(QPen(QBrush(rim), 2.0));
    painter.drawPath(card);
}

void WallpaperPreviewView::placeProgress()
{
    // Its size changes when the time texts come.
    const QSize progress = m_progress->sizeHint();
    m_progress->setGeometry(QRect(m_previewCentre - QPoint(progress.width() / 2, progress.height() / 2), progress));
}

WallpaperPreviewView::PreviewAreaState WallpaperPreviewView::areaState() const
{
    return previewAreaState(m_isLoading, m_isDownloading, m_isSettingWallpaper);
}

void WallpaperPreviewView::updatePreviewArea()
{
    const PreviewAreaState state = areaState();
    m_spinner->setVisible(state == PreviewAreaState::spinner);
    m_progress->setVisible(state == PreviewAreaState::downloadProgress);
    m_progress->setProgress(m_downloadProgress, m_downloadStats);
    placeProgress();
    // The item's download shows here now, or no longer does.
    if (m_cornerNotice)
        m_cornerNotice->refresh();
    m_problemLabel->setVisible(state == PreviewAreaState::media && !m_previewProblem.isEmpty());
    if (m_videoBox)
        m_videoBox->setVisible(state == PreviewAreaState::media && m_player);
    if (m_imageView) {
        if (m_imageView->image().cacheKey() != m_previewImage.cacheKey()) {
            m_imageView->setImage(m_previewImage);
            layoutParts();
        }
        m_imageView->setVisible(state == PreviewAreaState::media && !m_previewImage.isNull());
    }
    updateCredit();
}

bool WallpaperPreviewView::isCreditShown() const
{
    return m_creditHolder->isVisible() && m_credit->isVisible();
}

void WallpaperPreviewView::updateCredit()
{
    const bool allowed = m_services.updates.isPexelsShowEnabled() && !m_wallpaper.photographer.isEmpty();
    const bool mediaShown = (m_videoBox && m_videoBox->isVisible()) || (m_imageView && m_imageView->isVisible());
    const bool dimmed = m_centreNotice && m_centreNotice->showsCardNow();
    // The holder stays while the credit is allowed, so the pointer finds it even
    // while the credit is hidden by the pointer on the media.
    m_creditHolder->setVisible(allowed && mediaShown && !dimmed);
    const bool hovered = m_videoBox ? m_isVideoHovered : m_isImageHovered;
    m_credit->setVisible(!hovered);
}

// --- Media ------------------------------------------------------------------

void WallpaperPreviewView::loadVideoPreview()
{
    const QString key = QString::fromLatin1(VideoPreviewResolution);
    PreviewVideos& previews = m_services.previewVideos;
    if (const VideoPlayer::MediaPlayerPtr cached = previews.cachedVideoPlayer(m_wallpaper, key)) {
        // Kept from an earlier preview: no download, no progress.
        m_player = std::make_shared<VideoPlayer>(cached);
        m_videoBox->setPlayer(m_player);
        m_isLoading = false;
        updatePreviewArea();
        return;
    }
    const QUrl url(m_wallpaper.originalUrl, QUrl::StrictMode);
    if (m_wallpaper.originalUrl.isEmpty() || !url.isValid()) {
        m_isLoading = false;
        updatePreviewArea();
        return;
    }
    if (!UrlPolicy::isFetchable(url)) {
        qCWarning(lcScreens).noquote() << "The preview video's address is not allowed; it is not fetched";
        m_isLoading = false;
        showPreviewProblem(L(QStringLiteral("preview_address_refused")));
        return;
    }
    m_isDownloading = true;
    m_downloadProgress = 0.0;
    m_downloadStats.reset();
    updatePreviewArea();
    QPointer<WallpaperPreviewView> self(this);
    m_videoRequest = previews.loadVideoPreview(url, m_wallpaper, key, this, [self](VideoPlayer::MediaPlayerPtr player) {
        if (!self)
            return;
        self->m_videoRequest = 0;
        if (!self->m_closed)
            self->setupPlayer(player);
    });
}

void WallpaperPreviewView::setupPlayer(const VideoPlayer::MediaPlayerPtr& cached)
{
    // The video plays only from the file the media cache fetched under the program's
    // rules: the catalogue's address is never handed to the player, so a preview the
    // fetch refused (a redirect elsewhere, an endless answer) stays unplayed.
    m_isLoading = false;
    m_isDownloading = false;
    m_downloadProgress = 0.0;
    m_downloadStats.reset();
    if (!cached) {
        QString why = m_services.previewVideos.failureText(m_wallpaper, QString::fromLatin1(VideoPreviewResolution));
        if (why.isEmpty())
            why = L(QStringLiteral("preview_not_loaded"));
        showPreviewProblem(why);
        return;
    }
    m_player = std::make_shared<VideoPlayer>(cached);
    m_videoBox->setPlayer(m_player);
    updatePreviewArea();
}

void WallpaperPreviewView::showPreviewProblem(const QString& text)
{
    m_previewProblem = text;
    m_problemLabel->setText(text);
    m_problemLabel->setAccessibleName(text);
    layoutParts();
    updatePreviewArea();
}

void WallpaperPreviewView::loadImagePreview()
{
    const QString address = CatalogueRenditions::previewImageAddress(m_wallpaper);
    const QUrl url(address, QUrl::StrictMode);
    if (address.isEmpty() || !url.isValid() || !UrlPolicy::isFetchable(url)) {
        m_isLoading = false;
        updatePreviewArea();
        return;
    }
    // The fetch belongs to this object: closing the sheet deletes it, which aborts the transfer.
    m_photoFetch = new QObject(this);
    QPointer<WallpaperPreviewView> self(this);
    m_services.thumbnails.loadPreviewPhoto(m_wallpaper, url, m_photoFetch, [self](const QImage& image) {
        if (!self || self->m_closed)
            return;
        if (image.isNull())
            qCWarning(lcScreens).noquote() << QStringLiteral("Preview image request failed");
        self->applyPreviewImage(image);
    });
}

void WallpaperPreviewView::applyPreviewImage(const QImage& image)
{
    m_isLoading = false;
    if (image.isNull()) {
        // Refused (too large, a redirect elsewhere), failed or no picture: the dark
        // sheet says so rather than stay empty.
        showPreviewProblem(L(QStringLiteral("preview_not_loaded")));
        return;
    }
    m_previewImage = image;
    updatePreviewArea();
}

// --- Following downloads ----------------------------------------------------

void WallpaperPreviewView::registerObservers()
{
    // Once per sheet: a sheet shown again follows the same downloads. Announcements
    // from a worker thread arrive on the main thread.
    if (m_following)
        return;
    m_following = true;
    connect(&m_services.downloads, &DownloadQueue::downloadProgressUpdated, this,
            &WallpaperPreviewView::handleDownloadProgress);
    connect(&m_services.previewVideos, &PreviewVideos::previewProgressUpdated, this,
            &WallpaperPreviewView::handleDownloadProgress);
    connect(&m_services.downloads, &DownloadQueue::downloadFinished, this,
            &WallpaperPreviewView::handleDownloadCompleted);
    connect(&m_services.downloads, &DownloadQueue::isDownloadingChanged, this,
            &WallpaperPreviewView::followLibraryDownload);
}

void WallpaperPreviewView::handleDownloadProgress(const DownloadProgress& update)
{
    if (m_closed || !update.stats || !acceptsProgress(m_wallpaper.id, update.downloadId))
        return;
    m_downloadProgress = update.progress;
    m_downloadStats = update.stats;
    qCDebug(lcScreens).noquote() << QStringLiteral("Download progress ") + update.downloadId + QStringLiteral(": ")
            + QString::number(m_downloadProgress, 'f', 2);
    updatePreviewArea();
}

void WallpaperPreviewView::handleDownloadCompleted(const DownloadOutcome& outcome)
{
    if (m_closed || outcome.item.id != m_wallpaper.id)
        return;
    endDownloadState();
}

void WallpaperPreviewView::followLibraryDownload()
{
    // A download that ended before its transfer began announces no completion.
    if (!m_downloadId.isEmpty() && !m_services.downloads.isDownloading(m_downloadId))
        endDownloadState();
}

void WallpaperPreviewView::endDownloadState()
{
    m_downloadId.clear();
    m_isDownloading = false;
    m_downloadProgress = 0.0;
    m_downloadStats.reset();
    updatePreviewArea();
}

void WallpaperPreviewView::handleWallpaperSetCompleted(const std::optional<WallpaperItem>& item)
{
    // The display-choice window names the item it finished with.
    if (m_closed || (item && item->id != m_wallpaper.id))
        return;
    m_isSettingWallpaper = false;
    updatePreviewArea();
}

// --- The end ----------------------------------------------------------------

void WallpaperPreviewView::dismiss()
{
    close();
}

void WallpaperPreviewView::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    shutDown();
}

void WallpaperPreviewView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_isFullScreen)
            exitFullScreen();
        else
            dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool WallpaperPreviewView::focusNextPrevChild(bool next)
{
    // In full screen only the button that leaves it takes the keyboard.
    if (m_isFullScreen) {
        m_fullScreen->closeButton()->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void WallpaperPreviewView::mouseReleaseEvent(QMouseEvent* event)
{
    // Only the backdrop outside the card's rounded corners closes the sheet.
    const QPainterPath card = Painting::roundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), CardCornerRadius);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && !card.contains(event->position()))
        dismiss();
    QWidget::mouseReleaseEvent(event);
}

void WallpaperPreviewView::shutDown()
{
    if (m_closed)
        return;
    m_closed = true;
    disconnect(&m_services.library, nullptr, this, nullptr);
    disconnect(&m_services.previewVideos, nullptr, this, nullptr);
    if (m_displayChoice)
        disconnect(m_displayChoice, nullptr, this, nullptr);
    if (m_player)
        m_player->pauseAtStart();
    if (m_videoBox)
        m_videoBox->setPlayer(nullptr);
    m_player.reset();
    // The video's download stops unless another view waits for it; no partial file stays.
    if (m_videoRequest != 0) {
        m_services.previewVideos.cancelVideoPreview(m_videoRequest);
        m_videoRequest = 0;
    }
    delete m_photoFetch.data();
    if (m_customSheet)
        m_customSheet->close();
    emit closed();
}

} // namespace muralis
