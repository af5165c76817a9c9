/*
 * Keeps the local page's list in step with the folder. loadLocalWallpapers numbers each scan, runs
 * it on a worker and hands the result to applyLoadedWallpapers, which drops any scan that a newer
 * one has overtaken. uploadFiles copies the files on a worker, reports the result, then starts a
 * scan. updateLoading derives the loading flag from the two generation counters and the import
 * count, so it is called after any of them changes.
 */
#include "catalog/LocalWallpapersModel.h"

#include "catalog/LocalWallpaperScan.h"
#include "platform/MediaProbe.h"
#include "platform/Scheduler.h"

namespace muralis {

LocalWallpapersModel::LocalWallpapersModel(Scheduler& scheduler, MediaProbe& probe, std::function<QString()> folder,
                                           QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_probe(probe)
    , m_folder(std::move(folder))
{}

void LocalWallpapersModel::setFilterType(LocalWallpaperFilter filter)
{
    if (filter == m_filterType)
        return;
    m_filterType = filter;
    emit filterTypeChanged();
}

QList<LocalWallpaperItem> LocalWallpapersModel::filteredWallpapers() const
{
    return LocalWallpaperFilters::filtered(m_localWallpapers, m_filterType);
}

std::optional<LocalWallpaperItem> LocalWallpapersModel::wallpaper(const QString& path) const
{
    for (const LocalWallpaperItem& item : m_localWallpapers)
        if (item.imagePath == path)
            return item;
    return std::nullopt;
}

void LocalWallpapersModel::loadLocalWallpapers()
{
    const QString folder = m_folder ? m_folder() : QString();
    // The counter is bumped before updateLoading so that the flag turns on: the started generation
    // now differs from the applied one. For example, with 3 applied and this scan numbered 4,
    // loading lasts until scan 4 lands.
    const quint64 generation = ++m_generation;
    updateLoading();
    // The worker lambda gets plain pointers to the probe and scheduler rather than `this`, so the
    // background part reads no member of the model.
    MediaProbe* probe = &m_probe;
    Scheduler* scheduler = &m_scheduler;
    m_scheduler.runInBackground(
        this,
        [folder, probe, scheduler] {
            return LocalWallpaperScan::scanWallpaperDirectory(folder, *probe, *scheduler).items;
        },
        [this, generation](QList<LocalWallpaperItem> items) { applyLoadedWallpapers(generation, items); });
}

void LocalWallpapersModel::applyLoadedWallpapers(quint64 generation, const QList<LocalWallpaperItem>& items)
{
    // A scan that a newer one overtook says nothing about the folder as it is now.
    if (generation != m_generation)
        return;
    m_appliedGeneration = generation;
    // An equal list emits nothing, so rescanning an unchanged folder raises no change signal.
    if (items != m_localWallpapers) {
        m_localWallpapers = items;
        emit localWallpapersChanged();
    }
    updateLoading();
}

void LocalWallpapersModel::uploadFiles(const QList<QUrl>& urls)
{
    const QString folder = m_folder ? m_folder() : QString();
    ++m_importsRunning;
    updateLoading();
    MediaProbe* probe = &m_probe;
    m_scheduler.runInBackground(
        this, [urls, folder, probe] { return LocalWallpaperImport::importFiles(urls, folder, *probe); },
        [this](LocalWallpaperImport::Report report) {
            // The count drops before the scan starts. That scan's new generation keeps loading
            // true, so the flag does not switch off in between.
            --m_importsRunning;
            emit importFinished(report);
            loadLocalWallpapers();
        });
}

void LocalWallpapersModel::removeWallpaper(const QString& path)
{
    // Every record with that path is removed and the rest are left as they are; no rescan is
    // started.
    const qsizetype removed
        = m_localWallpapers.removeIf([&path](const LocalWallpaperItem& item) { return item.imagePath == path; });
    if (removed > 0)
        emit localWallpapersChanged();
}

void LocalWallpapersModel::updateLoading()
{
    const bool loading = m_appliedGeneration != m_generation || m_importsRunning > 0;
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

} // namespace muralis
