// What the preview sheet's buttons do: download at a size, set as wallpaper (here
// on one display, through the display-choice window on several), favourite, the
// custom size and the full-screen view; and the sheet's rules as plain functions.
#include "screens/browse/WallpaperPreviewView.h"

#include "app/AppServices.h"
#include "app/components/DisplaySelectionPopover.h"
#include "catalog/DataManager.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "engine/DisplayManager.h"
#include "engine/WallpaperManager.h"
#include "screens/browse/CustomResolutionView.h"
#include "screens/browse/PreviewFullScreenLayer.h"

#include <QDebug>

#include <algorithm>

namespace muralis {

namespace {

void log(const QString& line)
{
    qInfo().noquote() << QStringLiteral("[PreviewView]") << line;
}

// The standard resolutions by the sizes their labels name, smallest first.
struct StandardResolution {
    const char* key;
    qint64 longSide;
    qint64 shortSide;
};
constexpr StandardResolution kStandardResolutions[] = {
    {"small", 640, 360}, {"medium", 1280, 720}, {"large", 1920, 1080}, {"large2x", 2880, 1620}, {"large3x", 5760, 3240},
};

} // namespace

DownloadMenu::Resolutions WallpaperPreviewView::downloadResolutions()
{
    return {{L(QStringLiteral("original_size")), QStringLiteral("original")},
            {QStringLiteral("5760×3240"), QStringLiteral("large3x")},
            {QStringLiteral("2880×1620"), QStringLiteral("large2x")},
            {QStringLiteral("1920×1080"), QStringLiteral("large")},
            {QStringLiteral("1280×720"), QStringLiteral("medium")},
            {QStringLiteral("640×360"), QStringLiteral("small")}};
}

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

QString WallpaperPreviewView::imageAddress(const WallpaperItem& wallpaper)
{
    return wallpaper.width < wallpaper.height ? wallpaper.originalUrl : wallpaper.previewUrl;
}

QString WallpaperPreviewView::resolutionCovering(qint64 width, qint64 height)
{
    const qint64 longSide = std::max(width, height);
    const qint64 shortSide = std::min(width, height);
    for (const StandardResolution& standard : kStandardResolutions) {
        if (longSide <= standard.longSide && shortSide <= standard.shortSide)
            return QString::fromLatin1(standard.key);
    }
    return QStringLiteral("original");
}

// --- Download ---------------------------------------------------------------

void WallpaperPreviewView::startDownload(const QString& key)
{
    if (m_closed)
        return;
    DataManager& library = m_services.library();
    // Already in the library with its file: its check mark says so; nothing starts.
    if (library.isDownloaded(m_wallpaper, key) && library.localFilePath(m_wallpaper, key))
        return;
    const QString downloadId = DataManager::downloadIdFor(m_wallpaper, key);
    library.downloadWallpaper(m_wallpaper, key);
    // The progress shows only for a download that runs (this one, or the same one
    // started elsewhere); one refused at once has said so in a notice.
    if (!library.isDownloading(downloadId))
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
        [this](qint64 width, qint64 height) { downloadCustomResolution(width, height); }, this);
    sheet->setWindowFlags(Qt::Dialog);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &CustomResolutionView::textsChanged, this, [this](const QString& width, const QString& height) {
        m_customWidth = width;
        m_customHeight = height;
    });
    connect(sheet, &QDialog::finished, this, [this] { m_showCustomResolution = false; });
    m_customSheet = sheet;
    sheet->show();
}

void WallpaperPreviewView::downloadCustomResolution(qint64 width, qint64 height)
{
    log(QStringLiteral("下载自定义分辨率壁纸: ") + QString::number(width) + u'x' + QString::number(height));
    startDownload(resolutionCovering(width, height));
}

// --- Favourite and full screen ----------------------------------------------

void WallpaperPreviewView::toggleFavorite()
{
    if (!m_closed)
        m_services.library().toggleFavorite(m_wallpaper);
}

void WallpaperPreviewView::enterFullScreen()
{
    if (m_closed || m_previewImage.isNull())
        return;
    m_isFullScreen = true;
    m_fullScreen->setImage(m_previewImage);
    m_fullScreen->setGeometry(rect());
    m_fullScreen->open();
}

void WallpaperPreviewView::exitFullScreen()
{
    m_isFullScreen = false;
    m_fullScreen->hide();
}

// --- Set as wallpaper -------------------------------------------------------

namespace {

// Turns the engine's answer into a notice, whether or not the sheet is still open:
// the user hears the outcome either way. The engine answers on the main thread.
WallpaperManager::ResultHandler setResultHandler(GlobalNotificationManager& notices,
                                                 QPointer<WallpaperPreviewView> sheet, bool hideSettingNotice,
                                                 std::function<void(WallpaperPreviewView&)> ended)
{
    QPointer<GlobalNotificationManager> target(&notices);
    return [target, sheet, hideSettingNotice, ended](const WallpaperManager::Result& result) {
        if (!target)
            return;
        if (hideSettingNotice)
            target->hideSettingWallpaper();
        if (sheet && !sheet->isClosed())
            ended(*sheet);
        using Outcome = WallpaperManager::Result::Outcome;
        switch (result.outcome) {
        case Outcome::set:
            target->showSuccess(L(QStringLiteral("wallpaper_set_success")));
            return;
        case Outcome::waitingForDownload:
            // Not set yet: the item's download is still running.
            target->showSuccess(L(QStringLiteral("wallpaper_downloading_please_wait")));
            return;
        case Outcome::cancelled:
            // A request that a newer one replaced is no failure to report.
            return;
        case Outcome::failed:
            target->showError(result.message && !result.message->isEmpty() ? *result.message
                                                                           : L(QStringLiteral("wallpaper_set_failed")));
            return;
        }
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
    if (m_services.displays().hasMultipleDisplays()) {
        // The display-choice window sets the item and reports when it is done
        // ("WallpaperSetCompleted"), which ends the setting state here.
        DisplaySelectionPopover& popover = m_services.displaySelection();
        popover.setCurrentWallpaper(m_wallpaper);
        popover.show();
        return;
    }
    setWallpaper(DisplayTarget::all());
}

void WallpaperPreviewView::setWallpaper(const DisplayTarget& target)
{
    WallpaperManager& engine = m_services.wallpapers();
    DataManager& library = m_services.library();
    GlobalNotificationManager& notices = m_services.notices();
    auto ended = [](WallpaperPreviewView& sheet) {
        sheet.m_isSettingWallpaper = false;
        sheet.updatePreviewArea();
    };
    const QString key = engine.preferredResolution(m_wallpaper, target);
    if (library.isDownloaded(m_wallpaper, key)) {
        log(QStringLiteral("使用已下载的本地文件设置壁纸"));
        if (const std::optional<QString> path = library.localFilePath(m_wallpaper, key)) {
            notices.showSettingWallpaper(L(QStringLiteral("setting_wallpaper_please_wait")));
            engine.setLocalFileAsWallpaper(*path, target, setResultHandler(notices, this, true, ended));
            return;
        }
        log(QStringLiteral("本地路径获取失败，回退到在线设置"));
    } else {
        log(QStringLiteral("使用在线壁纸设置"));
    }
    engine.setWallpaper(m_wallpaper, target, setResultHandler(notices, this, false, ended));
}

} // namespace muralis
