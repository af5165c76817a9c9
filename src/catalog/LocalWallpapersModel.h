#pragma once

#include "catalog/LocalWallpaperFilter.h"
#include "catalog/LocalWallpaperImport.h"
#include "catalog/LocalWallpaperItem.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

namespace muralis {

class MediaProbe;
class Scheduler;

// What the local page shows: the last scan of the local folder, whether a scan or
// an import is under way, and the type filter. Scans and imports run on workers.
// Every scan carries a generation: only the newest one's result is applied, and
// loading ends when that one lands (and no import is still copying).
class LocalWallpapersModel final : public QObject {
    Q_OBJECT
public:
    // `folder` gives the local folder's path at the moment it is read.
    LocalWallpapersModel(Scheduler& scheduler, MediaProbe& probe, std::function<QString()> folder,
                         QObject* parent = nullptr);

    // The unfiltered result of the newest scan, in name order.
    const QList<LocalWallpaperItem>& localWallpapers() const { return m_localWallpapers; }
    bool isLoading() const { return m_isLoading; }
    LocalWallpaperFilter filterType() const { return m_filterType; }
    void setFilterType(LocalWallpaperFilter filter);
    // localWallpapers() kept by the filter, order kept.
    QList<LocalWallpaperItem> filteredWallpapers() const;
    // The record of the file at `path` in the current list, if any.
    std::optional<LocalWallpaperItem> wallpaper(const QString& path) const;

    // Scans the folder as it is set now; returns at once.
    void loadLocalWallpapers();
    // Checks and copies the files into the folder on a worker, then scans once.
    void uploadFiles(const QList<QUrl>& urls);
    // Drops the records of the file at `path` (it was deleted); the others keep their ids.
    void removeWallpaper(const QString& path);

    // How many scans were started; for tests.
    quint64 scanGeneration() const { return m_generation; }

signals:
    void localWallpapersChanged();
    void isLoadingChanged();
    void filterTypeChanged();
    // An import ended (before its scan); `report` says what was copied and what not.
    void importFinished(const muralis::LocalWallpaperImport::Report& report);

private:
    void applyLoadedWallpapers(quint64 generation, const QList<LocalWallpaperItem>& items);
    void updateLoading();

    Scheduler& m_scheduler;
    MediaProbe& m_probe;
    std::function<QString()> m_folder;
    QList<LocalWallpaperItem> m_localWallpapers;
    LocalWallpaperFilter m_filterType = LocalWallpaperFilter::all;
    bool m_isLoading = false;
    quint64 m_generation = 0;        // the newest scan started
    quint64 m_appliedGeneration = 0; // the newest scan applied
    int m_importsRunning = 0;
};

} // namespace muralis
