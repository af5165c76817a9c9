// What the preview sheet's buttons do: download at a size, set as wallpaper (here
// on one display, through the display-choice window on several), favourite, the
// custom size and the full-screen view; and the sheet's rules as plain functions.
#include "screens/browse/WallpaperPreviewView.h"

#include "app/display/DisplaySelectionPopover.h"
#include "base/LogCategories.h"
#include "catalog/CatalogueRenditions.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "engine/DisplayManager.h"
#include "engine/WallpaperManager.h"
#include "engine/WallpaperResultNotice.h"
#include "kit/CloseButton.h"
#include "kit/FocusOrder.h"
#include "screens/browse/CustomResolutionView.h"
#include "screens/browse/PreviewFullScreenLayer.h"
#include "screens/browse/PreviewImageView.h"

#include <QApplication>
#include <QDebug>

#include <algorithm>

namespace muralis {

WallpaperPreviewView::PreviewAreaState WallpaperPreviewView::previewAreaState(bool isLoading, bool isDownloading,
                                                                              bool isSettingWallpaper)
{
    if (isLoading && !isDownloading && !isSettingWallpaper)
        return PreviewAreaState::spinner;
    if (isDownloading && !isSettingWallpaper)
        return PreviewAreaState::downloadProgress;
    return PreviewAreaState::media;
}

bool WallpaperPreviewView::acceptsProgress(const QString& itemId, const QString& downloadId)
{
    return downloadId.startsWith(itemId + u'_') || downloadId.startsWith(QStringLiteral("video_") + itemId + u'_');
}

// --- Download ---------------------------------------------------------------

void WallpaperPreviewView::startDownload(const QString& key)
{
    startDownloadAt(key, std::nullopt);
}

void WallpaperPreviewView::startDownloadAt(const QString& key, std::optional<QSize> pixelSize)
{
    if (m_closed)
        return;
    DownloadQueue& downloads = m_services.downloads;
    // Already in the library with its file at that size: its check mark says so; nothing starts.
    if (downloads.holdsDownload(m_wallpaper, key, pixelSize))
        return;
    const QString downloadId = DownloadQueue::downloadIdFor(m_wallpaper, key);
    // Every download started here was chosen where the menu or the custom-size sheet
    // named the download it replaces.
    downloads.downloadWallpaper(m_wallpaper, key, pixelSize, DownloadQueue::ChosenSizeFile::replace);
    // The progress shows only for a download that runs (this one, or the same one
    // started elsewhere); one refused at once has said so in a notice.
    if (!downloads.isDownloading(downloadId))
        return;
    m_downloadId = downloadId;
    m_isDownloading = true;
    m_downloadProgress = 0.0;
    m_downloadStats.reset();
    updatePreviewArea();
}

void WallpaperPreviewView::openCustomResolution()
{
    if (m_closed || m_customSheet)
        return;
    m_showCustomResolution = true;
    auto* sheet = new CustomResolutionView(
        m_wallpaper, m_customWidth, m_customHeight,
        [this](qint64 width, qint64 height) { downloadCustomResolution(width, height); },
        [this](QSize size) { return customSizeRefusal(size); }, this);
    sheet->setReplacedSize(replacedPixelSize());
    // The kept file and the running downloads change while the sheet is open.
    const auto follow = [this, sheet] {
        sheet->setReplacedSize(replacedPixelSize());
        sheet->refreshRefusal();
    };
    connect(&m_services.library, &LibraryStore::downloadedItemsChanged, sheet, follow);
    connect(&m_services.downloads, &DownloadQueue::isDownloadingChanged, sheet, follow);
    sheet->setWindowFlags(Qt::Dialog);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &CustomResolutionView::textsChanged, this, [this](const QString& width, const QString& height) {
        m_customWidth = width;
        m_customHeight = height;
    });
    connect(sheet, &QDialog::finished, this, [this] { m_showCustomResolution = false; });
    m_customSheet = sheet;
    FocusOrder::returnFocusWhenHidden(sheet);
    sheet->show();
}

std::optional<QSize> WallpaperPreviewView::replacedPixelSize() const
{
    // The library keeps one file per item: a download of another size takes its place.
    const std::optional<DownloadedItem> record = m_services.library.downloadedRecord(m_wallpaper);
    if (!record || !m_services.library.localFilePath(m_wallpaper, record->resolution))
        return std::nullopt;
    return record->shownPixelSize();
}

std::optional<QString> WallpaperPreviewView::customSizeRefusal(QSize size) const
{
    if (m_wallpaper.isVideo)
        return std::nullopt;
    const QString key = CatalogueRenditions::resolutionCovering(size.width(), size.height());
    if (m_services.downloads.holdsDownload(m_wallpaper, key, size))
        return L(QStringLiteral("custom_size_already_downloaded"));
    // Kept under that key, the size would have to wait for the download running there.
    if (m_services.downloads.isDownloading(DownloadQueue::downloadIdFor(m_wallpaper, key)))
        return L(QStringLiteral("custom_size_download_running"));
    return std::nullopt;
}

void WallpaperPreviewView::downloadCustomResolution(qint64 width, qint64 height)
{
    qCInfo(lcScreens).noquote() << QStringLiteral("Downloading at a size of the user's: ") + QString::number(width)
            + u'x' + QString::number(height);
    // A photo arrives at the size typed, kept under the smallest standard size that
    // holds it; a video takes the rendition of that size's key.
    const QString key = CatalogueRenditions::resolutionCovering(width, height);
    startDownloadAt(key, m_wallpaper.isVideo ? std::nullopt : std::optional<QSize>(QSize(int(width), int(height))));
}

// --- Favourite and full screen ----------------------------------------------

void WallpaperPreviewView::toggleFavorite()
{
    if (!m_closed)
        m_services.library.toggleFavorite(m_wallpaper);
}

void WallpaperPreviewView::enterFullScreen()
{
    if (m_closed || m_previewImage.isNull())
        return;
    m_isFullScreen = true;
    m_fullScreen->setImage(m_previewImage);
    m_fullScreen->setGeometry(rect());
    m_fullScreen->open();
    // The keyboard goes with the picture, onto the button that leaves it; what is
    // under the picture takes no keys meanwhile.
    const QWidget* focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus))
        m_fullScreen->closeButton()->setFocus(Qt::OtherFocusReason);
}

void WallpaperPreviewView::exitFullScreen()
{
    m_isFullScreen = false;
    const QWidget* focus = QApplication::focusWidget();
    const bool hadFocus = focus && m_fullScreen->isAncestorOf(focus);
    m_fullScreen->hide();
    if (hadFocus && m_imageView && m_imageView->isVisible())
        m_imageView->setFocus(Qt::OtherFocusReason);
}

// --- Set as wallpaper -------------------------------------------------------

namespace {

// Turns the engine's answer into a notice, whether or not the sheet is still open:
// the user hears the outcome either way. The engine answers on the main thread.
WallpaperManager::ResultHandler setResultHandler(GlobalNotificationManager& notices,
                                                 QPointer<WallpaperPreviewView> sheet,
                                                 std::function<void(WallpaperPreviewView&)> ended)
{
    QPointer<GlobalNotificationManager> target(&notices);
    return [target, sheet, ended](const WallpaperManager::Result& result) {
        if (!target)
            return;
        if (sheet && !sheet->isClosed())
            ended(*sheet);
        reportWallpaperResult(*target, result);
    };
}

} // namespace

void WallpaperPreviewView::setWallpaperTapped()
{
    // One set at a time from this sheet.
    if (m_closed || m_isSettingWallpaper)
        return;
    m_isSettingWallpaper = true;
    updatePreviewArea();
    if (m_services.displays.hasMultipleDisplays()) {
        // The display-choice window sets the item and reports when it is done
        // (`wallpaperSetCompleted`), which ends the setting state here.
        DisplaySelectionPopover& popover = m_services.displaySelection();
        if (!m_displayChoice) {
            m_displayChoice = &popover;
            connect(&popover, &DisplaySelectionPopover::wallpaperSetCompleted, this,
                    &WallpaperPreviewView::handleWallpaperSetCompleted);
        }
        popover.setCurrentWallpaper(m_wallpaper);
        popover.show();
        return;
    }
    setWallpaper(DisplayTarget::all());
}

void WallpaperPreviewView::setWallpaper(const DisplayTarget& target)
{
    auto ended = [](WallpaperPreviewView& sheet) {
        sheet.m_isSettingWallpaper = false;
        sheet.updatePreviewArea();
    };
    m_services.wallpapers.setWallpaper(m_wallpaper, target, setResultHandler(m_services.notices, this, ended));
}

} // namespace muralis
