/*
 * Runs `download` and `library`, which both wait until the library store has loaded. `download`
 * reads a wallpaper item from a JSON file. If the library already holds that item at the requested
 * resolution, it prints the stored path at once. Otherwise it queues the download and prints the
 * progress signals that match this item's download id until the matching finish signal arrives.
 */
#include "ProbeCommand.h"

#include "app/AppServices.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace muralis::probe {
namespace {

// Waits until the library has read its files.
LibraryStore& loadedLibrary()
{
    LibraryStore& store = services().library();
    // There is no time limit here; the loop ends only when `loaded` is emitted.
    if (!store.isLoaded()) {
        QEventLoop loop;
        QObject::connect(&store, &LibraryStore::loaded, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return store;
}

int download(const QStringList& args)
{
    if (args.size() != 2) {
        err() << "usage: download ITEM_JSON RESOLUTION\n";
        return 2;
    }
    QFile file(args.at(0));
    if (!file.open(QIODevice::ReadOnly)) {
        err() << "error cannot read " << args.at(0) << "\n";
        return 1;
    }
    QString why;
    // Unparsable JSON yields an empty object, which is left to `fromJson` to reject with its
    // reason.
    const auto item = WallpaperItem::fromJson(QJsonDocument::fromJson(file.readAll()).object(), &why);
    if (!item) {
        out() << "error not an item: " << why << "\n";
        return 1;
    }
    const QString resolution = args.at(1);
    LibraryStore& store = loadedLibrary();
    DownloadQueue& downloads = services().downloads();
    // Worked out ahead of time so that signals from other downloads can be filtered out.
    const QString downloadId = DownloadQueue::downloadIdFor(*item, resolution);
    // A file already present needs no download and exits 0.
    if (const auto present = store.localFilePath(*item, resolution)) {
        out() << "ok " << *present << "\n";
        return 0;
    }

    QEventLoop loop;
    int code = 1;
    QObject::connect(&downloads, &DownloadQueue::downloadProgressUpdated, &loop, [&](const DownloadProgress& update) {
        if (update.downloadId == downloadId) {
            // Three decimals, so a progress value of 0.5 prints as 0.500.
            out() << "progress " << QString::number(update.progress, 'f', 3) << "\n";
            out().flush();
        }
    });
    QObject::connect(&downloads, &DownloadQueue::downloadFinished, &loop, [&](const DownloadOutcome& outcome) {
        if (outcome.downloadId != downloadId)
            return;
        // The last progress step is announced just after the end: print it first.
        QTimer::singleShot(0, &loop, [&, outcome] {
            if (outcome.success) {
                out() << "ok " << outcome.filePath << "\n";
                code = 0;
            } else {
                const QString error = outcome.error.value_or(QString());
                // An empty error text prints as "invalid address".
                out() << "error " << (error.isEmpty() ? QStringLiteral("invalid address") : error) << "\n";
            }
            loop.quit();
        });
    });
    downloads.downloadWallpaper(*item, resolution);
    loop.exec();
    // Stays 1 unless a successful finish set it to 0.
    return code;
}

int library(const QStringList&)
{
    LibraryStore& store = loadedLibrary();
    // Favorites are listed first, then each download with its resolution and path.
    for (const FavoriteItem& favorite : store.favoriteItems())
        out() << "favorite " << favorite.wallpaper.id << "\n";
    for (const DownloadedItem& item : store.downloadedItems())
        out() << "downloaded " << item.wallpaper.id << " " << item.resolution << " " << item.filePath << "\n";
    return 0;
}

const ProbeRegistration downloadCommand({QStringLiteral("download"), QStringLiteral("download ITEM_JSON RESOLUTION"),
                                         download});
const ProbeRegistration libraryCommand({QStringLiteral("library"), QStringLiteral("library"), library});

} // namespace
} // namespace muralis::probe
