/*
 * Carries out one wallpaper change request. changeWallpaper checks the chosen sources and the
 * change mode, picks a source, and hands off to the online or local path; each path picks an item
 * with nextIndex and passes it to the wallpaper manager. The online path uses the catalogue's
 * current results, or first runs one fallback search bounded by a deadline. The local path lists
 * the folder in the background and leaves out images the desktop cannot take. The sequential place
 * (source turn, last online id, last local path) is kept between requests, and every path ends in
 * finish.
 */
#include "engine/RandomWallpaperChange.h"

#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "catalog/LocalWallpaperKinds.h"
#include "catalog/PexelsAPIService.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "engine/WallpaperManager.h"
#include "platform/SystemNotifier.h"

#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>

#include <memory>

namespace muralis {

namespace {

QString localFolderOf(const QUrl& url)
{
    // An unset folder gives an empty path, which the scan then has to report on.
    if (url.isEmpty())
        return {};
    return url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::PreferLocalFile);
}

bool hasText(const std::optional<QString>& message)
{
    // A message of only spaces counts as none, so the caller shows its generic text instead.
    return message && !message->trimmed().isEmpty();
}
} // namespace

int RandomWallpaperChange::systemRandomIndex(int count)
{
    // Gives 0 to count - 1; count must be above zero.
    return int(QRandomGenerator::global()->bounded(count));
}

RandomWallpaperChange::RandomWallpaperChange(SettingsManager& settings, PexelsAPIService& catalogue,
                                             WallpaperManager& wallpapers, GlobalNotificationManager& notices,
                                             SystemNotifier& notifier, Scheduler& scheduler, RandomIndex randomIndex,
                                             QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_catalogue(catalogue)
    , m_wallpapers(wallpapers)
    , m_notices(notices)
    , m_notifier(notifier)
    , m_scheduler(scheduler)
    , m_randomIndex(std::move(randomIndex))
{
    connect(&m_catalogue, &PexelsAPIService::searchFinished, this, &RandomWallpaperChange::noteCatalogueAnswer);
    // Fires each time the network is reported up; going down emits nothing.
    connect(&m_catalogue, &PexelsAPIService::isNetworkAvailableChanged, this, [this] {
        if (m_catalogue.isNetworkAvailable())
            emit catalogueReady();
    });
}

bool RandomWallpaperChange::isCatalogueReady() const
{
    return m_catalogueAnswered || m_catalogue.isNetworkAvailable();
}

void RandomWallpaperChange::noteCatalogueAnswer()
{
    // Fires only once per object: the first search that returns results. Empty results, and every
    // later search, change nothing.
    if (m_catalogueAnswered || m_catalogue.wallpapers().isEmpty())
        return;
    m_catalogueAnswered = true;
    emit catalogueReady();
}

void RandomWallpaperChange::finish(Completion done, Outcome outcome)
{
    // Deferred through the scheduler with this object as context, so the caller is never answered
    // inside its own request. Without a completion nothing is queued.
    if (done)
        m_scheduler.runOnMain(this, [done = std::move(done), outcome] { done(outcome); });
}

void RandomWallpaperChange::showFailure(const QString& text)
{
    // With the window closed (a change from the tray or on schedule), an in-app
    // notice would be seen by nobody.
    if (m_windowShown && !m_windowShown())
        postSystemNotification(text);
    else
        m_notices.showError(text);
}

void RandomWallpaperChange::postSystemNotification(const QString& text)
{
    m_notifier.post(L(QStringLiteral("app_name")), text);
}

void RandomWallpaperChange::changeWallpaper(Completion done)
{
    const WallpaperSourceSet chosen = m_settings.wallpaperSources();
    // Leaving here also keeps count below at least one, so the modulo and the draw are never given
    // zero.
    if (chosen.isEmpty()) {
        postSystemNotification(L(QStringLiteral("please_select_wallpaper_source")));
        finish(std::move(done), Outcome::failed);
        return;
    }
    if (m_settings.wallpaperChangeMode() == WallpaperChangeMode::manual) {
        postSystemNotification(L(QStringLiteral("manual_mode_tip")));
        finish(std::move(done), Outcome::failed);
        return;
    }
    // A fixed order, so that a drawn index always means the same source.
    QList<WallpaperSource> sources;
    for (WallpaperSource source : {WallpaperSource::online, WallpaperSource::local}) {
        if (chosen.contains(source))
            sources.append(source);
    }
    const int count = int(sources.size());
    int turn = 0;
    // With both sources chosen, m_sourceTurn goes 0 (online), 1 (local), 0 (online) and so on. If
    // a source is then unchosen while the turn is 1, 1 % 1 gives 0, so the remaining source is
    // picked.
    if (isSequential()) {
        turn = m_sourceTurn % count;
        m_sourceTurn = (turn + 1) % count;
    } else {
        turn = m_randomIndex(count);
    }
    const WallpaperSource source = sources.at(turn);
    if (source == WallpaperSource::local)
        setRandomLocalWallpaper(std::move(done));
    else
        changeToRandomOnlineWallpaper(std::move(done));
}

bool RandomWallpaperChange::isSequential() const
{
    return m_settings.wallpaperChangeMode() == WallpaperChangeMode::sequential;
}

int RandomWallpaperChange::nextIndex(const QStringList& keys, const QString& last, bool sorted)
{
    const int count = int(keys.size());
    // Random mode ignores the last choice, so the same item can come up twice in a row.
    if (!isSequential())
        return m_randomIndex(count);
    // Example: keys [a, b, c] with last c gives (2 + 1) % 3 = 0, which wraps to a.
    if (const qsizetype found = keys.indexOf(last); found >= 0)
        return int((found + 1) % count);
    if (!sorted || last.isEmpty())
        return 0;
    // The one that was last is gone: the next is the first that sorts after it.
    const qsizetype place = LocalWallpaperScan::sortedNames(keys + QStringList{last}).indexOf(last);
    return int(place % count);
}

void RandomWallpaperChange::searchCatalogue(const QString& query, qint64 perPage, std::function<void()> finished)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    // The connection and the callback are shared so that the signal path and the immediate path
    // below each see whether the other already ran; exchange clears the callback, so it runs only
    // once.
    auto done = std::make_shared<std::function<void()>>(std::move(finished));
    *connection = connect(&m_catalogue, &PexelsAPIService::searchFinished, this, [connection, done] {
        QObject::disconnect(*connection);
        if (*done)
            std::exchange(*done, nullptr)();
    });
    m_catalogue.searchWallpapers(query, WallpaperCategory::all, WallpaperOrientation::allOrientations,
                                 WallpaperType::allTypes, 1, perPage);
    // A search that never started loading (no network, or waiting for a key) ends here at once. If
    // searchFinished already fired during the call, the cleared callback does nothing.
    if (!m_catalogue.isLoading() && !m_catalogue.isWaitingForApiKey()) {
        QObject::disconnect(*connection);
        if (*done)
            std::exchange(*done, nullptr)();
    }
}

void RandomWallpaperChange::changeToRandomOnlineWallpaper(Completion done)
{
    // Results already present are used without a new search.
    if (!m_catalogue.wallpapers().isEmpty()) {
        setRandomOnlineWallpaper(std::move(done));
        return;
    }
    postSystemNotification(L(QStringLiteral("loading_online_wallpapers")));
    // Draw once: when the search has ended (at once when it could not start), and
    // after OnlineSearchWait at the latest; a search that ends later is not this one's.
    QPointer<RandomWallpaperChange> self(this);
    Scheduler& scheduler = m_scheduler;
    // Shared between the deadline and the search callback, so whichever comes first draws and the
    // other does nothing.
    auto drawn = std::make_shared<bool>(false);
    auto draw = [self, drawn, done = std::move(done)] {
        if (*drawn || !self)
            return;
        *drawn = true;
        // Passes a copy of done, because the lambda is copied into both the deadline and the
        // search callback.
        self->setRandomOnlineWallpaper(done);
    };
    const TaskHandle deadline = scheduler.runLater(OnlineSearchWait, this, draw);
    // Ending the search cancels the deadline and draws in a later main-thread turn.
    searchCatalogue(FallbackOnlineQuery, FallbackOnlinePerPage, [self, &scheduler, draw, deadline] {
        deadline.cancel();
        if (self)
            scheduler.runOnMain(self, draw);
    });
}

void RandomWallpaperChange::setRandomOnlineWallpaper(Completion done)
{
    const QList<WallpaperItem> items = m_catalogue.wallpapers();
    // Reached when the fallback search also returned nothing, or the deadline passed first.
    if (items.isEmpty()) {
        showFailure(L(QStringLiteral("cannot_get_online_wallpapers")));
        finish(std::move(done), Outcome::failed);
        return;
    }
    QStringList ids;
    for (const WallpaperItem& each : items)
        ids.append(each.id);
    // Ids are not sorted, so an id that left the results restarts the sequence at the first
    // result.
    const WallpaperItem item = items.at(nextIndex(ids, m_lastOnlineId, false));
    m_lastOnlineId = item.id;
    qCInfo(lcEngine).noquote() << "Online wallpaper:" << item.id;
    // The engine answers on the main thread in a later turn.
    QPointer<RandomWallpaperChange> self(this);
    m_wallpapers.setWallpaper(
        item, DisplayTarget::all(),
        WallpaperManager::reportingTo([self, done = std::move(done)](bool success, std::optional<QString> message) {
            // If this object is gone before the manager answers, nothing is shown and done is
            // never called.
            if (!self)
                return;
            self->randomWallpaperCompletion(success, message);
            self->finish(done, success ? Outcome::changed : Outcome::failed);
        }));
}

void RandomWallpaperChange::setRandomLocalWallpaper(Completion done)
{
    // Worked out on the main thread, so the background task gets only a copy of the path.
    const QString folder = localFolderOf(m_settings.localWallpaperPath());
    // The folder may be large or on a slow disk: it is read off the main thread.
    m_scheduler.runInBackground(
        this, [folder] { return LocalWallpaperScan::listFolder(folder, LocalWallpaperKinds::randomChange()); },
        [this, done = std::move(done)](LocalWallpaperScan::Listing listing) { setLocalWallpaperFrom(listing, done); });
}

void RandomWallpaperChange::setLocalWallpaperFrom(const LocalWallpaperScan::Listing& listing, Completion done)
{
    if (listing.error) {
        showFailure(labelledValue(L(QStringLiteral("cannot_read_local_wallpaper_directory")), *listing.error));
        finish(std::move(done), Outcome::failed);
        return;
    }
    // A picture the desktop cannot be given (a name sway cannot take) is never drawn:
    // it would fail each time it came up.
    QStringList paths;
    for (const LocalWallpaperScan::Entry& entry : listing.entries) {
        // Only images are checked; other kinds of file are always kept.
        if (entry.kind == LocalWallpaperKinds::Kind::image && !m_wallpapers.desktopTakesFile(entry.path)) {
            // Quoted: the name may hold a line break.
            qCWarning(lcEngine).noquote()
                << "Left out, the desktop cannot take its name:" << quotedFileName(QFileInfo(entry.path).fileName());
            continue;
        }
        paths.append(entry.path);
    }
    if (paths.isEmpty()) {
        showFailure(L(QStringLiteral("no_supported_wallpapers_found")));
        finish(std::move(done), Outcome::failed);
        return;
    }
    // Passing sorted lets a deleted last file still lead to the one that follows it by name.
    const QString chosen = paths.at(nextIndex(paths, m_lastLocalPath, true));
    m_lastLocalPath = chosen;
    qCInfo(lcEngine).noquote() << "Local wallpaper:" << quotedFileName(QFileInfo(chosen).fileName());
    QPointer<RandomWallpaperChange> self(this);
    m_wallpapers.setWallpaper(
        WallpaperManager::LocalFile{chosen}, DisplayTarget::all(),
        WallpaperManager::reportingTo([self, done = std::move(done)](bool success, std::optional<QString> message) {
            if (!self)
                return;
            self->localWallpaperCompletion(success, message);
            self->finish(done, success ? Outcome::changed : Outcome::failed);
        }));
}

void RandomWallpaperChange::randomWallpaperCompletion(bool success, std::optional<QString> message)
{
    // Success is always shown in the app; only failures switch to a desktop notification when the
    // window is hidden.
    if (success) {
        m_notices.showSuccess(L(QStringLiteral("random_wallpaper_set_success")));
        return;
    }
    showFailure(hasText(message) ? *message : L(QStringLiteral("set_failed")));
}

void RandomWallpaperChange::localWallpaperCompletion(bool success, std::optional<QString> message)
{
    if (success) {
        m_notices.showSuccess(L(QStringLiteral("local_wallpaper_set_success")));
        return;
    }
    showFailure(hasText(message) ? *message : L(QStringLiteral("setting_failed")));
}

} // namespace muralis
