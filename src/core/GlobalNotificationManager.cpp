/*
 * Holds the live notification cards as an ordered list of keyed entries. The searching and
 * setting-wallpaper cards have fixed keys, so there is at most one of each. Downloads are keyed
 * "download_" plus their id, and success and error notices get a fresh unique key and expire on a
 * timer. Changes are queued through m_scheduler.runOnMain, except showDownloading, which runs at
 * once. All of them end in store or removeNotification, which emit activeNotificationsChanged. The
 * read side picks a primary card by type priority and sums up the download cards.
 */
#include "core/GlobalNotificationManager.h"

#include "base/LogCategories.h"
#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <algorithm>

namespace muralis {

namespace {
const QString kSearchingKey = QStringLiteral("searching");
const QString kSettingWallpaperKey = QStringLiteral("setting_wallpaper");
const QString kDownloadPrefix = QStringLiteral("download_");
const QString kSuccessPrefix = QStringLiteral("success_");
const QString kErrorPrefix = QStringLiteral("error_");
const QString kSuccessLogPrefix = QStringLiteral("Success notice: ");
const QString kErrorLogPrefix = QStringLiteral("Error notice: ");
} // namespace

GlobalNotificationManager::GlobalNotificationManager(Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
{
    // Registered so these types can be carried in QVariant and across queued signals.
    qRegisterMetaType<DownloadStats>();
    qRegisterMetaType<DownloadProgress>();
    qRegisterMetaType<NotificationItem>();
}

std::optional<NotificationItem> GlobalNotificationManager::notification(const QString& key) const
{
    const int i = indexOf(key);
    if (i < 0)
        return std::nullopt;
    return m_entries.at(i).item;
}

void GlobalNotificationManager::showSearching(const QString& message)
{
    m_scheduler.runOnMain(this,
                          [this, message] { setNotification(kSearchingKey, NotificationType::searching, message); });
}

void GlobalNotificationManager::hideSearching()
{
    m_scheduler.runOnMain(this, [this] { removeNotification(kSearchingKey); });
}

void GlobalNotificationManager::showDownloading(const QString& key, const QString& message, double progress,
                                                const std::optional<DownloadStats>& stats)
{
    // Unlike the other show methods this stores immediately, so it must be called on the manager's
    // own thread.
    Q_ASSERT(QThread::currentThread() == thread());
    NotificationItem item = NotificationItem::make(NotificationType::downloading, message, m_scheduler.now());
    item.progress = progress;
    item.downloadStats = stats;
    store(key, item);
}

void GlobalNotificationManager::updateDownloadProgress(const QString& id, double progress,
                                                       const std::optional<DownloadStats>& stats)
{
    const QString key = kDownloadPrefix + id;
    m_scheduler.runOnMain(this, [this, key, progress, stats] {
        // An update for a download whose card is already gone is dropped rather than bringing the
        // card back.
        const int i = indexOf(key);
        if (i < 0)
            return;
        // Replaced, not edited: the update gets a new id and start time.
        const NotificationItem& old = m_entries.at(i).item;
        NotificationItem item = NotificationItem::make(old.type, old.message, m_scheduler.now());
        item.progress = progress;
        item.downloadStats = stats;
        store(key, item);
    });
}

void GlobalNotificationManager::hideDownloading(const QString& id)
{
    const QString key = kDownloadPrefix + id;
    m_scheduler.runOnMain(this, [this, key] { removeNotification(key); });
}

std::chrono::milliseconds GlobalNotificationManager::displayDuration(bool error, const QString& message)
{
    const std::chrono::milliseconds base = error ? ErrorDisplayDuration : SuccessDisplayDuration;
    // For example, a message ten characters longer than ReadAtAGlance stays for the base time plus
    // ten times ReadingTimePerCharacter; shorter messages get the base time.
    const auto more
        = static_cast<std::chrono::milliseconds::rep>(std::max<qsizetype>(0, message.size() - ReadAtAGlance));
    const std::chrono::milliseconds reading = base + ReadingTimePerCharacter * more;
    // The upper bound is raised to the base when needed, because std::clamp requires the low bound
    // not to exceed the high one.
    return std::clamp(reading, base, std::max(base, LongestDisplayDuration));
}

bool GlobalNotificationManager::isSuccess(const NotificationItem& item) const
{
    // Matched by whole-item equality, so only the exact item stored under a success key qualifies.
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [&item](const NotificationEntry& entry) {
        return entry.key.startsWith(kSuccessPrefix) && entry.item == item;
    });
}

void GlobalNotificationManager::showSuccess(const QString& message)
{
    showExpiring(kSuccessPrefix, NotificationType::downloading, message, displayDuration(false, message));
}

void GlobalNotificationManager::showError(const QString& message)
{
    showExpiring(kErrorPrefix, NotificationType::error, message, displayDuration(true, message));
}

void GlobalNotificationManager::showExpiring(const QString& prefix, NotificationType type, const QString& message,
                                             std::chrono::milliseconds lifetime)
{
    // The log line is written when the notice is actually stored, not when it was requested.
    m_scheduler.runOnMain(this, [this, prefix, type, message, lifetime] {
        if (type == NotificationType::error)
            qCWarning(lcApp).noquote() << kErrorLogPrefix + message;
        else
            qCInfo(lcApp).noquote() << kSuccessLogPrefix + message;
        // A fresh UUID key means notices never replace each other, and each timer removes only its
        // own card; if that card is already gone, the removal does nothing.
        const QString key = prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        NotificationItem item = NotificationItem::make(type, message, m_scheduler.now());
        // A success notice is a downloading card shown full, at progress 1.0.
        if (type == NotificationType::downloading)
            item.progress = 1.0;
        store(key, item);
        m_scheduler.runLater(lifetime, this, [this, key] { removeNotification(key); });
    });
}

void GlobalNotificationManager::showSettingWallpaper(const QString& message, bool cancellable)
{
    m_scheduler.runOnMain(this, [this, message, cancellable] {
        NotificationItem item = NotificationItem::make(NotificationType::settingWallpaper, message, m_scheduler.now());
        item.cancellable = cancellable;
        store(kSettingWallpaperKey, item);
    });
}

void GlobalNotificationManager::updateSettingWallpaper(double progress, const std::optional<QString>& message)
{
    m_scheduler.runOnMain(this, [this, progress, message] {
        const int i = indexOf(kSettingWallpaperKey);
        if (i < 0)
            return;
        // A copy of the stored item, so its id, start time and cancellable flag carry over; the
        // message changes only when one is given.
        NotificationItem item = m_entries.at(i).item;
        item.progress = progress;
        if (message)
            item.message = *message;
        store(kSettingWallpaperKey, item);
    });
}

void GlobalNotificationManager::hideSettingWallpaper()
{
    m_scheduler.runOnMain(this, [this] { removeNotification(kSettingWallpaperKey); });
}

void GlobalNotificationManager::requestSettingWallpaperCancel()
{
    // Runs at once, with no queueing, and emits only when a cancellable setting-wallpaper card is
    // present; otherwise the request is ignored.
    const int i = indexOf(kSettingWallpaperKey);
    if (i < 0 || !m_entries.at(i).item.cancellable)
        return;
    qCInfo(lcApp).noquote() << "Setting the wallpaper cancelled by the user";
    emit settingWallpaperCancelRequested();
}

std::optional<NotificationItem> GlobalNotificationManager::primaryNotification() const
{
    return primaryNotification({});
}

std::optional<NotificationItem> GlobalNotificationManager::primaryNotification(
    const std::function<bool(const QString& key)>& shownElsewhere) const
{
    // Priority order: errors first, then setting the wallpaper, downloads and searching; within
    // one type the earliest stored entry wins, since store replaces entries in place.
    for (NotificationType type : {NotificationType::error, NotificationType::settingWallpaper,
                                  NotificationType::downloading, NotificationType::searching}) {
        for (const NotificationEntry& entry : m_entries)
            if (entry.item.type == type && !(shownElsewhere && shownElsewhere(entry.key)))
                return entry.item;
    }
    return std::nullopt;
}

QList<NotificationItem> GlobalNotificationManager::downloads() const
{
    QList<NotificationItem> result;
    for (const NotificationEntry& entry : m_entries)
        if (entry.item.type == NotificationType::downloading)
            result.append(entry.item);
    return result;
}

DownloadProgressSummary GlobalNotificationManager::averageDownloadProgress() const
{
    const QList<NotificationItem> items = downloads();
    double sum = 0.0;
    for (const NotificationItem& item : items)
        sum += item.progress.value_or(0.0);
    const int n = int(items.size());
    // No downloads gives {0, 0.0} thanks to the divisor of at least 1; progress 0.5 plus one
    // without progress gives {2, 0.25}.
    return {n, sum / double(std::max(n, 1))};
}

std::optional<DownloadTaskPosition> GlobalNotificationManager::downloadTaskPosition() const
{
    QList<NotificationItem> items = downloads();
    if (items.size() < 2)
        return std::nullopt;
    // Stable sort, so downloads with equal start times keep their list order.
    std::stable_sort(items.begin(), items.end(),
                     [](const NotificationItem& a, const NotificationItem& b) { return a.startTime < b.startTime; });
    // The position is that of the first unfinished download in start order; for three downloads
    // where only the first is done it is {2, 3}, and when all are done it stays 1.
    int current = 1;
    for (int i = 0; i < items.size(); ++i) {
        const auto& progress = items.at(i).progress;
        if (!progress || *progress < 1.0) {
            current = i + 1;
            break;
        }
    }
    return DownloadTaskPosition{current, int(items.size())};
}

void GlobalNotificationManager::setNotification(const QString& key, NotificationType type, const QString& message)
{
    store(key, NotificationItem::make(type, message, m_scheduler.now()));
}

void GlobalNotificationManager::store(const QString& key, const NotificationItem& item)
{
    // Replacing in place keeps an entry's position, which decides ties in primaryNotification.
    const int i = indexOf(key);
    if (i >= 0)
        m_entries[i].item = item;
    else
        m_entries.append({key, item});
    emit activeNotificationsChanged();
}

void GlobalNotificationManager::removeNotification(const QString& key)
{
    const int i = indexOf(key);
    // Removing an unknown key changes nothing and emits nothing.
    if (i < 0)
        return;
    m_entries.removeAt(i);
    emit activeNotificationsChanged();
}

int GlobalNotificationManager::indexOf(const QString& key) const
{
    // Linear search; keys are unique because store never appends an existing key.
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).key == key)
            return i;
    return -1;
}

} // namespace muralis
