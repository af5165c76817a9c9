#pragma once

// The media cache over a temporary data folder on the virtual clock: its folder,
// the thumbnails and the preview videos, with a record of the preview downloads'
// ends ("<download id> ok" or "<download id> failed").

#include "catalog/CacheFolder.h"
#include "catalog/PreviewVideos.h"
#include "catalog/ThumbnailCache.h"
#include "catalog/WallpaperItem.h"
#include "platform/fake/FakeScheduler.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtTest>

namespace muralis::test {

inline WallpaperItem itemWithThumbnail(const QString& id, const QString& thumbnailUrl)
{
    WallpaperItem item;
    item.id = id;
    item.thumbnailUrl = thumbnailUrl;
    return item;
}

inline void touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// The date the sweep counts a file's age from.
inline QDateTime createdAt(const QString& path)
{
    const QFileInfo info(path);
    return info.birthTime().isValid() ? info.birthTime() : info.lastModified();
}

struct CacheRig {
    explicit CacheRig(const QString& dataFolder, QDateTime start = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC),
                      CacheCleanupFrequency frequency = CacheCleanupFrequency::weekly)
        : cleanupFrequency(frequency)
        , scheduler(FakeScheduler::BackgroundWork::onWorkerThread, start)
        , folder(
              dataFolder, scheduler, [this] { return cleanupFrequency; }, [this] { return previews.isDownloading(); })
        , thumbnails(folder, scheduler)
        , previews(folder, scheduler)
    {
        QObject::connect(&previews, &PreviewVideos::previewFinished, [this](const QString& id, bool success) {
            previewEnds << id + (success ? QStringLiteral(" ok") : QStringLiteral(" failed"));
        });
        scheduler.runPending(); // the start-up sweep
    }
    // The services end once the work on the worker ran out, as in the program.
    ~CacheRig() { scheduler.finishBackgroundWork(); }
    CacheCleanupFrequency cleanupFrequency = CacheCleanupFrequency::weekly; // read at each sweep
    FakeScheduler scheduler;
    CacheFolder folder;
    ThumbnailCache thumbnails;
    PreviewVideos previews;
    QStringList previewEnds;
};

} // namespace muralis::test
