#include "ProbeCommand.h"

#include "app/AppServices.h"
#include "catalog/DataManager.h"
#include "core/NotificationNames.h"
#include "platform/NotificationCenter.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace muralis::probe {
namespace {

// Waits until the library has read its files.
DataManager& loadedLibrary()
{
    DataManager& store = services().library();
    if (!store.isLoaded()) {
        QEventLoop loop;
        QObject::connect(&store, &DataManager::loaded, &loop, &QEventLoop::quit);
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
    const auto item = WallpaperItem::fromJson(QJsonDocument::fromJson(file.readAll()).object(), &why);
    if (!item) {
        out() << "error not an item: " << why << "\n";
        return 1;
    }
    const QString resolution = args.at(1);
    DataManager& store = loadedLibrary();
    const QString downloadId = DataManager::downloadIdFor(*item, resolution);
    if (const auto present = store.localFilePath(*item, resolution)) {
        out() << "ok " << *present << "\n";
        return 0;
    }

    QEventLoop loop;
    int code = 1;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(NotificationNames::downloadProgressUpdated, &loop, [&](const Notification& n) {
        if (n.userInfo.value(UserInfoKeys::wallpaperId).toString() == downloadId) {
            out() << "progress " << QString::number(n.userInfo.value(UserInfoKeys::progress).toDouble(), 'f', 3)
                  << "\n";
            out().flush();
        }
    });
    center.addObserver(NotificationNames::wallpaperDownloadCompleted, &loop, [&](const Notification& n) {
        if (n.userInfo.value(UserInfoKeys::downloadId).toString() != downloadId)
            return;
        const bool success = n.userInfo.value(UserInfoKeys::success).toBool();
        const QString error = n.userInfo.value(UserInfoKeys::error).toString();
        // The last progress step is announced just after the end: print it first.
        QTimer::singleShot(0, &loop, [&, success, error] {
            if (success) {
                out() << "ok " << store.localFilePath(*item, resolution).value_or(QString()) << "\n";
                code = 0;
            } else {
                out() << "error " << (error.isEmpty() ? QStringLiteral("invalid address") : error) << "\n";
            }
            loop.quit();
        });
    });
    store.downloadWallpaper(*item, resolution);
    loop.exec();
    return code;
}

int library(const QStringList&)
{
    DataManager& store = loadedLibrary();
    for (const FavoriteItem& favorite : store.favoriteItems())
        out() << "favorite " << favorite.originalId << "\n";
    for (const DownloadedItem& item : store.downloadedItems())
        out() << "downloaded " << item.originalId << " " << item.resolution << " " << item.filePath << "\n";
    return 0;
}

const ProbeRegistration downloadCommand({QStringLiteral("download"), QStringLiteral("download ITEM_JSON RESOLUTION"),
                                         download});
const ProbeRegistration libraryCommand({QStringLiteral("library"), QStringLiteral("library"), library});

} // namespace
} // namespace muralis::probe
