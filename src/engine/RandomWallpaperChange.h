#pragma once

#include "catalog/LocalWallpaperScan.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace muralis {

class GlobalNotificationManager;
class PexelsAPIService;
class SettingsManager;
class SystemNotifier;
class WallpaperManager;

// The wallpaper change that the status menu's "change wallpaper" item and the
// automatic change at the chosen frequency both ask for, in the order chosen in
// the settings. Random: one of the chosen sources is drawn, then a random item of
// the catalogue's current results (searched for first when there are none yet) or
// a random file of the local wallpaper folder is set on every display. Sequential:
// the chosen sources take turns (online first), and each gives the item after the
// one it gave last (results in the catalogue's order, files in name order), round
// again after the last. Says why nothing changes with a system notification (no
// source chosen, manual mode, results still loading), and how a change ended with
// an in-app notice, and to the caller that asked for the outcome.
class RandomWallpaperChange final : public QObject {
    Q_OBJECT
public:
    // How a change request ended.
    enum class Outcome {
        changed, // a new wallpaper is set
        failed,  // nothing changed: no source, manual mode, no results, or the setting failed
    };
    // Called once, on the main thread, in a later turn than the request (never when
    // this object is gone first).
    using Completion = std::function<void(Outcome outcome)>;

    // A uniform random index below `count` (count > 0).
    using RandomIndex = std::function<int(int count)>;

    // The search made when a random online change finds no results yet.
    static inline const QString FallbackOnlineQuery = QStringLiteral("nature photography");
    static constexpr qint64 FallbackOnlinePerPage = 30;
    // How long a random online change waits for that search at most.
    static constexpr Scheduler::Duration OnlineSearchWait{3000};

    // The system's random source.
    static int systemRandomIndex(int count);

    RandomWallpaperChange(SettingsManager& settings, PexelsAPIService& catalogue, WallpaperManager& wallpapers,
                          GlobalNotificationManager& notices, SystemNotifier& notifier, Scheduler& scheduler,
                          RandomIndex randomIndex = &RandomWallpaperChange::systemRandomIndex,
                          QObject* parent = nullptr);

    // Draws a source among the chosen ones and changes the wallpaper from it.
    void changeWallpaper(Completion done = {});

    void changeToRandomOnlineWallpaper(Completion done = {});
    void setRandomOnlineWallpaper(Completion done = {});
    // Lists the local folder on a worker, then sets one of its files.
    void setRandomLocalWallpaper(Completion done = {});

    // Whether the main window shows now: a failure is told in it then, else by a
    // desktop notification. Unset: always in the window.
    void setWindowShown(std::function<bool()> shown) { m_windowShown = std::move(shown); }

    // Whether the catalogue is worth asking now: the network is reported up, or a
    // search came back with results. catalogueReady() tells when it becomes so.
    bool isCatalogueReady() const;

    // What the user is told when the wallpaper service has answered.
    void randomWallpaperCompletion(bool success, std::optional<QString> message);
    void localWallpaperCompletion(bool success, std::optional<QString> message);

signals:
    void catalogueReady();

private:
    // Runs `finished` once, when the catalogue's newest search has ended (at once when
    // it could not even start: no network, no key).
    void searchCatalogue(const QString& query, qint64 perPage, std::function<void()> finished);
    void setLocalWallpaperFrom(const LocalWallpaperScan::Listing& listing, Completion done);
    void postSystemNotification(const QString& text);
    void showFailure(const QString& text);
    // Hands `outcome` to `done` (when given) in a later turn.
    void finish(Completion done, Outcome outcome);
    void noteCatalogueAnswer();
    bool isSequential() const;
    // The index below `count` the next change takes: a draw, or in sequential order
    // the one after `last` among `keys` (the first one when `last` is not among them;
    // `sorted` keys place a missing `last` in their order instead).
    int nextIndex(const QStringList& keys, const QString& last, bool sorted);

    SettingsManager& m_settings;
    PexelsAPIService& m_catalogue;
    WallpaperManager& m_wallpapers;
    GlobalNotificationManager& m_notices;
    SystemNotifier& m_notifier;
    Scheduler& m_scheduler;
    RandomIndex m_randomIndex;
    std::function<bool()> m_windowShown;
    bool m_catalogueAnswered = false; // a search came back with results
    // The sequential order's place: the source whose turn is next, and what each
    // source gave last.
    int m_sourceTurn = 0;
    QString m_lastOnlineId;
    QString m_lastLocalPath;
};

} // namespace muralis
