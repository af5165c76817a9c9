/*
 * Turns download and preview signals into notices in the notification centre. Each running
 * download is kept in m_running under its notice key, together with its text key, progress, stats
 * and whether its notice is up. Progress updates the entry and calls tell, and finishing hides the
 * notice and drops the entry. A library download that the awaited callback reports as waited on by
 * a set request is shown on the setting notice instead of its own. A language change retells every
 * shown notice in the new language.
 */
#include "app/DownloadNotices.h"

#include "catalog/CatalogueRenditions.h"
#include "catalog/DownloadQueue.h"
#include "catalog/PreviewVideos.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "kit/Announcement.h"

namespace muralis {

namespace {
const QString kNoticePrefix = QStringLiteral("download_");
const QString kPreviewPrefix = QStringLiteral("preview_");
} // namespace

QString DownloadNotices::Key::noticeKey() const
{
    // For id "abc", a library download's key is "download_abc" and a preview's is
    // "download_preview_abc", so the two kinds never clash in m_running even with equal ids.
    return kNoticePrefix + (kind == Kind::preview ? kPreviewPrefix + id : id);
}

DownloadNotices::DownloadNotices(DownloadQueue& downloads, PreviewVideos& previews, GlobalNotificationManager& notices,
                                 LocalizationManager& localization, AwaitedBySetting awaited, QObject* parent)
    : QObject(parent)
    , m_notices(notices)
    , m_awaited(std::move(awaited))
{
    connect(&downloads, &DownloadQueue::downloadStarted, this, &DownloadNotices::libraryDownloadStarted);
    connect(&downloads, &DownloadQueue::downloadProgressUpdated, this, &DownloadNotices::libraryProgress);
    connect(&downloads, &DownloadQueue::downloadFinished, this, &DownloadNotices::libraryDownloadFinished);
    connect(&downloads, &DownloadQueue::chosenSizeKept, this, [this](const WallpaperItem&, QSize size) {
        m_notices.showSuccess(
            L(QStringLiteral("download_kept_chosen_size"))
                .replace(QStringLiteral("{size}"), isolatedValue(CatalogueRenditions::sizeLabel(size))));
    });
    connect(&previews, &PreviewVideos::previewProgressUpdated, this, &DownloadNotices::previewProgress);
    connect(&previews, &PreviewVideos::previewFinished, this, &DownloadNotices::previewFinished);
    // A running download's notice speaks the language chosen while it runs.
    connect(&localization, &LocalizationManager::currentLanguageChanged, this, &DownloadNotices::retell);
}

DownloadNotices::~DownloadNotices() = default;

bool DownloadNotices::awaited(const Running& running) const
{
    // Only library downloads can be awaited, and an empty callback means none are.
    return running.key.kind == Key::Kind::library && m_awaited && m_awaited(running.itemId, running.resolution);
}

void DownloadNotices::libraryDownloadStarted(const DownloadStart& start)
{
    Running running;
    running.key = {Key::Kind::library, start.downloadId};
    running.itemId = start.item.id;
    running.resolution = start.resolution;
    running.textKey = start.again
        ? QStringLiteral("redownloading_wallpaper")
        : (start.item.isVideo ? QStringLiteral("downloading_video") : QStringLiteral("downloading_photo"));
    // A start whose id is already present overwrites the earlier entry.
    Running& kept = m_running[running.key.noticeKey()] = running;
    // A download a set request waits for shows on the setting notice once it progresses.
    if (!awaited(kept))
        tell(kept);
}

void DownloadNotices::libraryProgress(const DownloadProgress& update)
{
    // Progress for an id without an entry is dropped, because library entries are made only on
    // start.
    const auto found = m_running.find(Key{Key::Kind::library, update.downloadId}.noticeKey());
    if (found == m_running.end())
        return;
    found->progress = update.progress;
    found->stats = update.stats;
    tell(*found);
}

void DownloadNotices::libraryDownloadFinished(const DownloadOutcome& outcome)
{
    const QString key = Key{Key::Kind::library, outcome.downloadId}.noticeKey();
    const auto found = m_running.find(key);
    bool waitedFor = false;
    if (found != m_running.end()) {
        // Read before the entry is erased.
        waitedFor = awaited(*found);
        hide(*found);
        m_running.erase(found);
    } else {
        // Refused before it began: no notice was up.
        waitedFor = m_awaited && m_awaited(outcome.item.id, outcome.resolution);
    }
    // A request that waited for the download tells its caller why it failed.
    if (!outcome.success && outcome.showsError && outcome.error && !waitedFor)
        m_notices.showError(*outcome.error);
    // Its notice went without a word: the end is told where the person is, unless
    // the setting notice that waited for it goes on to tell it.
    if (outcome.success && !waitedFor)
        Announcement::announceWhereThePersonIs(L(QStringLiteral("download_complete")));
}

void DownloadNotices::previewProgress(const DownloadProgress& update)
{
    const QString key = Key{Key::Kind::preview, update.downloadId}.noticeKey();
    // Previews have no start signal. The first progress update creates the entry, which is
    // recognised by its still-empty id.
    Running& running = m_running[key];
    if (running.key.id.isEmpty()) {
        running.key = {Key::Kind::preview, update.downloadId};
        running.textKey = QStringLiteral("downloading_video_preview");
    }
    running.progress = update.progress;
    running.stats = update.stats;
    tell(running);
}

void DownloadNotices::previewFinished(const QString& downloadId)
{
    const auto found = m_running.find(Key{Key::Kind::preview, downloadId}.noticeKey());
    if (found == m_running.end())
        return;
    hide(*found);
    m_running.erase(found);
}

void DownloadNotices::tell(Running& running)
{
    // Taking down the download's own notice covers a download that was shown before a request
    // began waiting for it.
    if (awaited(running)) {
        // The setting notice the engine put up tells this download.
        hide(running);
        m_notices.updateSettingWallpaper(running.progress, L(QStringLiteral("downloading_will_set_as_wallpaper")));
        return;
    }
    m_notices.showDownloading(running.key.noticeKey(), L(running.textKey), running.progress, running.stats);
    // Only this path sets shown, so hide and retell act only on notices actually put up. An
    // awaited download stays unshown, and retell skips it.
    running.shown = true;
}

void DownloadNotices::hide(Running& running)
{
    if (!running.shown)
        return;
    // The notice centre names a download's notice by what follows "download_".
    m_notices.hideDownloading(running.key.noticeKey().mid(kNoticePrefix.size()));
    running.shown = false;
}

void DownloadNotices::retell()
{
    for (Running& running : m_running)
        if (running.shown)
            tell(running);
}

} // namespace muralis
