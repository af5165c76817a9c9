#pragma once

#include "core/DownloadStats.h"
#include "core/NotificationItem.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace muralis {

class Scheduler;

// One notice of the centre under its key ("searching", "setting_wallpaper",
// "download_<id>", "success_<uuid>", "error_<uuid>").
struct NotificationEntry {
    QString key;
    NotificationItem item;
    bool operator==(const NotificationEntry&) const = default;
};

// The process-wide keeper of in-app notices. The notice cards observe
// activeNotificationsChanged() and read the derived values.
//
// The entries are kept in the order their keys were first stored: a notice that
// replaces one of the same key keeps that key's place. That order is the "map order"
// that decides among notices of the same kind in primaryNotification() and among
// downloads started at the same moment in downloadTaskPosition().
//
// Every operation but showDownloading() may be called from any thread: it returns at
// once and takes effect in a later turn of the main thread, in call order.
class GlobalNotificationManager final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds SuccessDisplayDuration{3000};
    static constexpr std::chrono::milliseconds ErrorDisplayDuration{5000};
    // A long text stays longer, as it takes longer to read: this much a character
    // past the first ReadAtAGlance, up to LongestDisplayDuration.
    static constexpr std::chrono::milliseconds ReadingTimePerCharacter{60};
    static constexpr int ReadAtAGlance = 40;
    static constexpr std::chrono::milliseconds LongestDisplayDuration{20000};

    // How long a success (`error` false) or an error notice with `message` stays.
    static std::chrono::milliseconds displayDuration(bool error, const QString& message);

    explicit GlobalNotificationManager(Scheduler& scheduler, QObject* parent = nullptr);

    // The current notices in map order (main thread).
    const QList<NotificationEntry>& activeNotifications() const { return m_entries; }
    std::optional<NotificationItem> notification(const QString& key) const;

    void showSearching(const QString& message);
    void hideSearching();
    // Runs on the calling thread, which must be the main thread. `key` is the whole
    // key ("download_" + download id).
    void showDownloading(const QString& key, const QString& message, double progress,
                         const std::optional<DownloadStats>& stats = std::nullopt);
    // `id` is the download id without the "download_" prefix; nothing when no notice
    // exists for the download.
    void updateDownloadProgress(const QString& id, double progress,
                                const std::optional<DownloadStats>& stats = std::nullopt);
    void hideDownloading(const QString& id);
    void showSuccess(const QString& message);
    void showError(const QString& message);
    // `cancellable`: the card offers "Cancel", which asks for settingWallpaperCancelRequested().
    void showSettingWallpaper(const QString& message, bool cancellable = false);
    // Changes the setting-wallpaper notice in place when there is one.
    void updateSettingWallpaper(double progress, const std::optional<QString>& message = std::nullopt);
    void hideSettingWallpaper();
    // The user asked to end what a cancellable setting-wallpaper notice waits for (main thread).
    void requestSettingWallpaperCancel();

    // The notice to show: the first error, else setting wallpaper, else download,
    // else searching.
    std::optional<NotificationItem> primaryNotification() const;
    // The same among the notices whose key `shownElsewhere` does not claim (a view
    // that shows one of them in its own way).
    std::optional<NotificationItem> primaryNotification(
        const std::function<bool(const QString& key)>& shownElsewhere) const;
    DownloadProgressSummary averageDownloadProgress() const;
    // Whether `item` is one of the success notices (kept as a finished download's,
    // which a card shows as done, not as progress).
    bool isSuccess(const NotificationItem& item) const;
    // Absent when fewer than two downloads are listed.
    std::optional<DownloadTaskPosition> downloadTaskPosition() const;

signals:
    void activeNotificationsChanged();
    // Whoever put up the cancellable setting-wallpaper notice ends its work and the notice.
    void settingWallpaperCancelRequested();

private:
    void setNotification(const QString& key, NotificationType type, const QString& message);
    void store(const QString& key, const NotificationItem& item);
    void removeNotification(const QString& key);
    void showExpiring(const QString& prefix, NotificationType type, const QString& message,
                      std::chrono::milliseconds lifetime);
    int indexOf(const QString& key) const;
    QList<NotificationItem> downloads() const;

    Scheduler& m_scheduler;
    QList<NotificationEntry> m_entries;
};

} // namespace muralis
