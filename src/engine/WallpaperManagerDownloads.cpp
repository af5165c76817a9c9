// The roads that bring a file to the wallpaper: an online item downloaded first,
// and a local file checked before it is set.
#include "engine/WallpaperManager.h"

#include "base/FileNames.h"
#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "core/LocalizationManager.h"

#include <QDebug>
#include <QFileInfo>

namespace muralis {

void WallpaperManager::downloadAndSetWallpaper(const WallpaperItem& item, const DisplayTarget& target,
                                               const QString& resolution, ResultHandler completion)
{
    qCInfo(lcEngine).noquote() << QStringLiteral("Start downloading and setting wallpaper: ") + item.id
            + QLatin1Char('_') + resolution;
    // The request is made before any download starts, so its notice and completion exist for the
    // whole wait; it is marked Finish::justDownloaded, where a local file gets Finish::plain.
    downloadThenSet(item, beginRequest(target, item.isVideo, Finish::justDownloaded, std::move(completion)),
                    resolution);
}

void WallpaperManager::downloadThenSet(const WallpaperItem& item, const RequestPtr& request, const QString& resolution)
{
    // The download is keyed by item and resolution, so two resolutions of one item are separate
    // downloads: item "abc" at "1920x1080" gives "abc_1920x1080".
    const QString downloadId = item.id + QLatin1Char('_') + resolution;
    if (m_library.isDownloading(downloadId)) {
        // That download's end carries this request out too.
        qCInfo(lcEngine).noquote() << QStringLiteral("The wallpaper waits for its download, already running: ")
                + downloadId;
        showSettingNotice(request, L(QStringLiteral("downloading_will_set_as_wallpaper")), true);
        park(item, request, resolution);
        return;
    }
    qCInfo(lcEngine).noquote() << QStringLiteral("The wallpaper waits for its download: ") + downloadId;
    showSettingNotice(request, L(QStringLiteral("downloading_will_set_as_wallpaper")), true);
    park(item, request, resolution);
    // Parking comes before the download starts: handleDownloadCompleted ignores any item with no
    // entry in m_pendingRequests, so a completion reported before parking would drop the request.
    m_library.downloadWallpaper(item, resolution);
}

void WallpaperManager::park(const WallpaperItem& item, const RequestPtr& request, const QString& resolution)
{
    // One waiting request per item: an earlier one is told it was replaced.
    if (const RequestPtr earlier = m_pendingRequests.value(item.id))
        cancel(earlier);
    // A request that has already finished is kept out of the map, so a later download end does not
    // pick it up.
    if (request->finished)
        return;
    // Stored on the request so handleDownloadCompleted can tell its own file from another
    // resolution of the same item.
    request->resolution = resolution;
    m_pendingRequests.insert(item.id, request);
}

// Reports the target and resolution that the request waiting for itemId will use; empty when
// nothing waits, as after the download ended and the entry was removed.
std::optional<WallpaperManager::PendingWallpaperSetting> WallpaperManager::pendingSetting(const QString& itemId) const
{
    const RequestPtr request = m_pendingRequests.value(itemId);
    if (!request)
        return std::nullopt;
    return PendingWallpaperSetting{request->target, request->resolution};
}

void WallpaperManager::handleDownloadCompleted(const DownloadOutcome& outcome)
{
    const WallpaperItem& item = outcome.item;
    // Looked up by item id alone, since the map holds one request per item; the resolution check
    // below tells whether this file is the one it waits for.
    const RequestPtr request = m_pendingRequests.value(item.id);
    if (!request)
        return;
    if (request->resolution != outcome.resolution) {
        // Another file of the same item: the request keeps waiting for its own.
        qCInfo(lcEngine).noquote() << QStringLiteral("Download of ") + outcome.downloadId
                + QStringLiteral(" ended; still waiting for ") + item.id + QLatin1Char('_') + request->resolution;
        return;
    }
    // Removed before the outcome is handled, so success and both failure paths leave no entry
    // behind, and a second completion for the same item finds nothing.
    m_pendingRequests.remove(item.id);

    if (!outcome.success) {
        // A non-empty error from the download is shown as it is; a missing or empty one falls back
        // to the generic localized message.
        const QString message = outcome.error && !outcome.error->isEmpty()
            ? *outcome.error
            : L(QStringLiteral("wallpaper_download_failed"));
        finish(request, {Result::Outcome::failed, message});
        return;
    }
    showSettingNotice(request, L(QStringLiteral("download_complete_setting_wallpaper")));
    // A successful outcome is still checked: its path may be empty, or the file may have been
    // removed between the download and this handler.
    if (outcome.filePath.isEmpty() || !QFileInfo(outcome.filePath).isFile()) {
        qCWarning(lcEngine).noquote() << QStringLiteral("The downloaded file is gone: ")
                + quotedFileName(outcome.filePath);
        finish(request, {Result::Outcome::failed, L(QStringLiteral("downloaded_wallpaper_file_not_found"))});
        return;
    }
    setFoundFile(item, request, outcome.filePath);
}

void WallpaperManager::setFoundFile(const WallpaperItem& item, const RequestPtr& request, const QString& filePath)
{
    // Chooses the road by the item's own video flag, not by the file's extension as
    // setLocalFileAsWallpaper does.
    if (item.isVideo)
        runVideo(request, filePath);
    else
        runImage(request, filePath);
}

void WallpaperManager::setLocalFileAsWallpaper(const QString& filePath, const DisplayTarget& target,
                                               ResultHandler completion)
{
    // fail moves completion out, so it is used only on paths that have not already moved
    // completion into beginRequest, and at most once per call.
    auto fail = [this, &completion](const char* key) {
        deliver(std::move(completion), {Result::Outcome::failed, L(QLatin1String(key))});
    };
    qCInfo(lcEngine).noquote() << QStringLiteral("Setting a local file as wallpaper: ") + quotedFileName(filePath);
    // Only a readable regular file is offered: a folder, a FIFO or a device is no wallpaper.
    if (const std::optional<QString> problem = fileProblem(filePath)) {
        qCWarning(lcEngine).noquote() << QStringLiteral("The file cannot be used: ") + *problem;
        // The text returned by fileProblem is used as a localization key, like the keys given to
        // fail.
        deliver(std::move(completion), {Result::Outcome::failed, L(*problem)});
        return;
    }
    // Zero size is rejected before the extension checks, so an empty file with a known extension
    // never reaches a player.
    if (FileNames::sizeOf(filePath) == 0) {
        qCWarning(lcEngine).noquote() << QStringLiteral("The file is empty");
        fail("file_corrupted_empty");
        return;
    }
    // Lower-cased so that "MP4" and "mp4" match the same list entry.
    const QString extension = QFileInfo(filePath).suffix().toLower();
    // Video is checked before pictures, so an extension listed in both is set as a video.
    if (localVideoExtensions().contains(extension)) {
        qCDebug(lcEngine).noquote() << QStringLiteral("A video file: set as a video wallpaper");
        // The request is begun only once the kind of file is known; no download came first, so it
        // finishes the plain way.
        runVideo(beginRequest(target, true, Finish::plain, std::move(completion)), filePath);
        return;
    }
    if (localImageExtensions().contains(extension)) {
        qCDebug(lcEngine).noquote() << QStringLiteral("A picture file: set as a still wallpaper");
        runImage(beginRequest(target, false, Finish::plain, std::move(completion)), filePath);
        return;
    }
    qCWarning(lcEngine).noquote() << QStringLiteral("Not a file kind the wallpaper takes: ") + extension;
    fail("unsupported_file_format");
}

} // namespace muralis
