/*
 * Holds the file actions shared by the library's cards and sheets. setAsWallpaper either goes
 * straight to setFileOn for all displays or, with several displays, first asks the display-choice
 * window and calls setFileOn with the chosen target. setFileOn shows the setting notice, asks the
 * wallpaper engine and, in the engine's answer, hides that notice, reports the result and runs the
 * caller's callback. Callbacks are guarded by QPointers, so a notice manager or context destroyed
 * meanwhile is skipped. redownload starts a new download unless the same one is running, and
 * cardName builds a card's screen-reader name.
 */
#include "screens/library/LibraryActions.h"

#include "app/display/DisplaySelectionPopover.h"
#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "catalog/CatalogueRenditions.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "engine/DisplayManager.h"
#include "engine/WallpaperManager.h"
#include "engine/WallpaperResultNotice.h"
#include "screens/library/LibraryServices.h"

#include <QDebug>

#include <QPointer>

#include <memory>

namespace muralis::LibraryActions {

namespace {

// Sets the file on `target`, with the setting notice and the outcome's notice.
void setFileOn(const LibraryServices& services, const QString& path, const DisplayTarget& target, QObject* context,
               std::function<void(bool success)> finished)
{
    GlobalNotificationManager* notices = &services.notices;
    notices->showSettingWallpaper(L(QStringLiteral("setting_wallpaper_please_wait")));
    // Keeps apart "no context given", where finished always runs, and "context given but since
    // destroyed", where the QPointer alone would also read null.
    const bool guarded = context != nullptr;
    QPointer<QObject> guard(context);
    // The answer comes later, so the notice manager is guarded as well; if it is gone the notices
    // are skipped but finished can still run.
    QPointer<GlobalNotificationManager> shownBy(notices);
    // The engine answers once, on the main thread, in a later turn.
    services.wallpapers.setWallpaper(WallpaperManager::LocalFile{path}, target,
                                     [=, finished = std::move(finished)](const WallpaperManager::Result& result) {
                                         // The waiting notice is hidden before the outcome notice
                                         // is shown.
                                         if (shownBy) {
                                             shownBy->hideSettingWallpaper();
                                             reportWallpaperResult(*shownBy, result);
                                         }
                                         // Runs only after the notices, and only when no context
                                         // was given or it still exists.
                                         if (finished && (!guarded || guard))
                                             finished(result.succeeded());
                                     });
}

} // namespace

void setAsWallpaper(const LibraryServices& services, const QString& path, QObject* context,
                    std::function<void(bool success)> finished)
{
    // One display, or no display-choice window available, means the file goes on every display
    // without asking.
    if (!services.displays.hasMultipleDisplays() || !services.displaySelection) {
        setFileOn(services, path, DisplayTarget::all(), context, std::move(finished));
        return;
    }
    // Several displays: the person chooses where it goes, as for a catalogue item.
    const LibraryServices kept = services;
    const bool guarded = context != nullptr;
    QPointer<QObject> guard(context);
    // Shared so that the choice and the cancel callbacks both reach the same single finished
    // function.
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(finished));
    services.displaySelection().showForFile({path,
                                             [kept, path, guard, guarded, shared](const DisplayTarget& target) {
                                                 // A context destroyed while the window was open
                                                 // means nothing is set and nothing is reported.
                                                 if (guarded && !guard)
                                                     return;
                                                 setFileOn(kept, path, target, guard, std::move(*shared));
                                             },
                                             [guard, guarded, shared] {
                                                 if (*shared && (!guarded || guard))
                                                     (*shared)(false);
                                             }});
}

void redownload(const LibraryServices& services, const DownloadedItem& record)
{
    DownloadQueue* downloads = &services.downloads;
    const WallpaperItem item = record.wallpaper;
    // The id built from the item and the record's resolution is what the queue uses to tell
    // whether that exact download is running.
    const QString downloadId = DownloadQueue::downloadIdFor(item, record.resolution);
    qCInfo(lcScreens).noquote() << QStringLiteral("Downloading again: ") + record.wallpaper.id + QStringLiteral(" at ")
            + record.resolution + QStringLiteral(", now ") + quotedFileName(record.filePath);
    // A second request for a download that is running only logs and returns.
    if (downloads->isDownloading(downloadId)) {
        qCInfo(lcScreens).noquote() << "Already downloading" << downloadId;
        return;
    }
    // Its notice ("redownloading_wallpaper") is the download notices' to show.
    downloads->redownloadWallpaper(item, record.resolution);
}

QString cardName(const QString& title, bool isVideo, qint64 width, qint64 height)
{
    const QString kind = L(isVideo ? QStringLiteral("type_video") : QStringLiteral("type_photo"));
    // An unknown size, zero or negative on either side, gives just "title (kind)", with no size.
    if (width <= 0 || height <= 0)
        return title + QStringLiteral(" (") + kind + QLatin1Char(')');
    // The localised template's {title}, {kind} and {size} placeholders are replaced in turn; the
    // size is the catalogue's size label passed through isolatedValue.
    return L(QStringLiteral("card_accessible_name"))
        .replace(QStringLiteral("{title}"), title)
        .replace(QStringLiteral("{kind}"), kind)
        .replace(QStringLiteral("{size}"), isolatedValue(CatalogueRenditions::sizeLabel(width, height)));
}

} // namespace muralis::LibraryActions
