/*
 * Runs the update check against the configured service and publishes its outcome as properties
 * with change signals. The constructor loads the last successful check time and records the
 * first-run date once. checkForUpdates takes a new generation number, clears the published answer,
 * fetches with a timeout and a size limit, and maps each transport outcome to a CheckFailure. A
 * good body is decoded and written to a digest-named JSON file on a background thread, old files
 * are swept down to KeptAnswerFiles, and the result returns to finishWithAnswer or
 * finishWithFailure, which drop results of superseded generations.
 */
#include "catalog/UpdateManager.h"

#include "base/AppConfig.h"
#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "catalog/AnswerLimits.h"
#include "catalog/HttpFetch.h"
#include "catalog/UrlPolicy.h"
#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "platform/Places.h"
#include "platform/Scheduler.h"
#include "platform/UrlOpener.h"
#include "platform/UserDefaults.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace muralis {

namespace {

// Used only when the given version is blank, so comparisons have a plain version to start from.
constexpr auto kFallbackVersion = "1.0";
constexpr auto kAnswerSuffix = "json";
// String-table key shown by lastCheckDateText until a check has succeeded.
constexpr auto kNeverCheckedKey = "never_checked";

// The date a file counts from: its birth where the file system keeps one.
QDateTime creationDate(const QFileInfo& info)
{
    // birthTime is invalid where the file system does not record it; the modification time then
    // stands in.
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.lastModified();
}

// The parts of a plain dotted version as digit strings without leading zeros; nothing
// for anything else ("1.2-beta", "v2", "1..3", "+1", a blank).
std::optional<QStringList> versionParts(const QString& version)
{
    if (!UpdateManager::isPlainVersion(version))
        return std::nullopt;
    QStringList parts = version.split(u'.');
    for (QString& part : parts) {
        qsizetype zeros = 0;
        // Stops one short of the end so an all-zero part keeps one digit: "007" becomes "7" and
        // "000" becomes "0", which lets isNewerVersion compare by length.
        while (zeros + 1 < part.size() && part.at(zeros) == u'0')
            ++zeros;
        part.remove(0, zeros);
    }
    return parts;
}

// Writes the answer under a name made from its version; an error text when the file could not be written.
std::optional<QString> cacheUpdateInfo(const QString& folder, const UpdateInfo& info)
{
    const QString& version = info.version;
    // The same test isNewerVersion applies, so only versions it can compare are written to disk.
    if (!UpdateManager::isPlainVersion(version)) {
        qCWarning(lcCatalog).noquote() << QStringLiteral("The answer's version is not a plain dotted number; not kept");
        return std::nullopt;
    }
    QDir().mkpath(folder);
    const QString fileName = UpdateManager::answerFileName(version);
    const QString path = Places::child(folder, fileName);
    // An empty path counts as nothing to write: no error text is returned, so the check still
    // succeeds without a kept file.
    if (path.isEmpty())
        return std::nullopt;
    // An already kept version is not rewritten; returning no error here still lets the caller
    // sweep old files.
    if (QFileInfo::exists(path)) {
        qCInfo(lcCatalog).noquote() << QStringLiteral("The answer for version ") + version
                + QStringLiteral(" is already kept; not saved again");
        return std::nullopt;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial answer under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(QJsonDocument(info.toJson()).toJson(QJsonDocument::Indented));
    if (!file.commit())
        return file.errorString();
    qCInfo(lcCatalog).noquote() << QStringLiteral("Update answer kept as ") + quotedFileName(fileName);
    return std::nullopt;
}

// Keeps the newest answer files; files of other kinds are left alone.
void cleanOldCache(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists()) {
        qCWarning(lcCatalog).noquote() << QStringLiteral("Cannot sweep old update answers: no folder ")
                + quotedFileName(folder);
        return;
    }
    QFileInfoList answers;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // Only the suffix decides, so any .json file placed in the folder is counted and swept
        // with the answers.
        if (entry.suffix() == QLatin1String(kAnswerSuffix))
            answers.append(entry);
    }
    // With KeptAnswerFiles at 5, a folder of five or fewer answers is left untouched.
    if (answers.size() <= UpdateManager::KeptAnswerFiles)
        return;
    std::sort(answers.begin(), answers.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime da = creationDate(a);
        const QDateTime db = creationDate(b);
        // A file with no valid date sorts as the oldest and so is removed first.
        const qint64 ta = da.isValid() ? da.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
        const qint64 tb = db.isValid() ? db.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
        if (ta != tb)
            return ta > tb;
        // Written in the same instant: any fixed order will do.
        return a.fileName() > b.fileName();
    });
    // With seven answers, indexes 5 and 6 are the two oldest and are removed.
    for (qsizetype i = UpdateManager::KeptAnswerFiles; i < answers.size(); ++i) {
        QFile file(answers.at(i).filePath());
        if (!file.remove()) {
            qCWarning(lcCatalog).noquote() << QStringLiteral("Cannot remove the old update answer ")
                    + quotedFileName(answers.at(i).fileName()) + QStringLiteral(": ") + file.errorString();
            // Stops at the first file that cannot be removed; the rest stay until a later sweep.
            return;
        }
        qCInfo(lcCatalog).noquote() << QStringLiteral("Removed the old update answer ")
                + quotedFileName(answers.at(i).fileName());
    }
}

QString describe(UpdateError error)
{
    return L(updateErrorTextKey(error));
}

} // namespace

// The cache folder is UpdateCache inside dataFolder; the current version is replaced only when
// blank and otherwise kept untrimmed.
UpdateManager::UpdateManager(QString updateCheckURL, QString dataFolder, QString currentVersion, Scheduler& scheduler,
                             UserDefaults& defaults, UrlOpener& opener, ApiKeyProvider pexelsApiKey,
                             CheckFrequencyProvider checkFrequency, QObject* parent)
    : QObject(parent)
    , m_updateCheckURL(std::move(updateCheckURL))
    , m_cacheDirectory(QDir(dataFolder).filePath(QLatin1String(CacheFolderName)))
    , m_currentVersion(currentVersion.trimmed().isEmpty() ? QString::fromLatin1(kFallbackVersion) : currentVersion)
    , m_scheduler(scheduler)
    , m_defaults(defaults)
    , m_opener(opener)
    , m_pexelsApiKey(std::move(pexelsApiKey))
    , m_checkFrequency(std::move(checkFrequency))
{
    // Loaded before any caller can ask shouldCheckForUpdates, so a fresh manager already knows its
    // last check.
    loadLastCheckDate();
    // Writes the first-run date only when none is stored; an existing value is never overwritten.
    recordFirstRunDate();
}

QString UpdateManager::updateCheckUrlFor(const QString& serviceBase)
{
    QString base = serviceBase.trimmed();
    // Drops every trailing slash because UpdateCheckPath begins with one: "base//" becomes "base"
    // before the path is appended.
    while (base.endsWith(u'/'))
        base.chop(1);
    // A base of only blanks or slashes gives an empty URL rather than a bare path.
    if (base.isEmpty())
        return {};
    return base + QLatin1String(UpdateCheckPath);
}

bool UpdateManager::isPlainVersion(const QString& version)
{
    static const QRegularExpression plain(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    return plain.match(version).hasMatch();
}

QString UpdateManager::answerFileName(const QString& version)
{
    // A digest of any length of version is a name every file system takes.
    return QString::fromLatin1(QCryptographicHash::hash(version.toUtf8(), QCryptographicHash::Sha256).toHex()) + u'.'
        + QLatin1String(kAnswerSuffix);
}

bool UpdateManager::isNewerVersion(const QString& remote, const QString& current)
{
    const std::optional<QStringList> a = versionParts(remote);
    const std::optional<QStringList> b = versionParts(current);
    if (!a || !b)
        return false;
    // Missing trailing parts count as zero, so "1.2" and "1.2.0" compare equal and neither is
    // newer.
    const qsizetype count = std::max(a->size(), b->size());
    const QString zero = QStringLiteral("0");
    for (qsizetype i = 0; i < count; ++i) {
        const QString& left = i < a->size() ? a->at(i) : zero;
        const QString& right = i < b->size() ? b->at(i) : zero;
        // Numbers of any length: the longer is larger, else the digits decide.
        if (left.size() != right.size())
            return left.size() > right.size();
        // Equal-length digit strings order the same lexically as numerically: "1.10" beats "1.9"
        // by length, "1.12" beats "1.11" by digits.
        if (left != right)
            return left > right;
    }
    return false;
}

void UpdateManager::loadLastCheckDate()
{
    const QVariant stored = m_defaults.value(QLatin1String(LastCheckDateKey));
    // Anything stored that is not a valid date-time is ignored, leaving the manager as never
    // checked.
    if (stored.typeId() == QMetaType::QDateTime && stored.toDateTime().isValid())
        m_lastCheckDate = stored.toDateTime();
}

void UpdateManager::recordFirstRunDate()
{
    if (!m_defaults.contains(QLatin1String(FirstRunDateKey)))
        m_defaults.setValue(QLatin1String(FirstRunDateKey), m_scheduler.now());
}

void UpdateManager::saveLastCheckDate()
{
    // Taken from the scheduler's clock, the same one shouldCheckForUpdates measures against.
    m_lastCheckDate = m_scheduler.now();
    m_defaults.setValue(QLatin1String(LastCheckDateKey), m_lastCheckDate);
    emit lastCheckDateChanged();
}

std::optional<qint64> UpdateManager::checkIntervalFor(UpdateCheckFrequency frequency)
{
    switch (frequency) {
    case UpdateCheckFrequency::daily:
        return DailyIntervalSeconds;
    case UpdateCheckFrequency::weekly:
        return CheckIntervalSeconds;
    case UpdateCheckFrequency::monthly:
        return MonthlyIntervalSeconds;
    case UpdateCheckFrequency::never:
        return std::nullopt;
    }
    // Reached only for a value outside the enumerators; it falls back to the weekly interval.
    return CheckIntervalSeconds;
}

bool UpdateManager::shouldCheckForUpdates() const
{
    // Without a provider the weekly interval applies.
    const UpdateCheckFrequency frequency = m_checkFrequency ? m_checkFrequency() : UpdateCheckFrequency::weekly;
    const std::optional<qint64> interval = checkIntervalFor(frequency);
    if (!interval)
        return false;
    if (!m_lastCheckDate.isValid())
        return true;
    // now minus the last check: with the weekly frequency at least 604800 × 1000 ms must have
    // passed.
    const qint64 elapsedMs = m_lastCheckDate.msecsTo(m_scheduler.now());
    // A last check in the future means the clock was moved back: check again.
    return elapsedMs < 0 || elapsedMs >= *interval * 1000;
}

bool UpdateManager::checkForUpdatesIfDue()
{
    if (!shouldCheckForUpdates())
        return false;
    checkForUpdates();
    return true;
}

void UpdateManager::checkForUpdates()
{
    // Each check takes a new generation; every callback carries it so the finish methods drop
    // results of an older, superseded check.
    const quint64 generation = ++m_generation;
    // Clearing the answer and the new-version flag first means no earlier answer stays visible
    // while this check runs.
    setChecking(true);
    setHasNewVersion(false);
    setUpdateInfo(std::nullopt);

    // Failures found before sending are passed through the scheduler's runOnMain rather than
    // finished here, so they reach finishWithFailure the same way a network result does.
    auto failLater = [this, generation](UpdateError error) {
        m_scheduler.runOnMain(this, [this, generation, error] {
            finishWithFailure(generation, {error, describe(error)});
        });
    };
    if (m_updateCheckURL.isEmpty()) {
        failLater(UpdateError::networkError);
        return;
    }
    // StrictMode makes a malformed address invalid, which isFetchable then refuses.
    const QUrl url(m_updateCheckURL, QUrl::StrictMode);
    if (!UrlPolicy::isFetchable(url)) {
        failLater(UpdateError::invalidURL);
        return;
    }

    const QNetworkRequest request = HttpFetch::request(url);
    // The background task captures only this folder copy and the body, not the manager's members.
    const QString folder = m_cacheDirectory;
    Scheduler& scheduler = m_scheduler;
    HttpFetch::get(
        m_network, m_scheduler, request, std::chrono::milliseconds(RequestTimeoutMs), AnswerLimits::UpdateAnswerBytes,
        this, [this, generation, folder, &scheduler](const HttpResult& result) {
            switch (result.outcome) {
            case HttpResult::Outcome::tooLarge:
                // Too large has no UpdateError of its own: the failure carries none and a text
                // naming the size limit.
                finishWithFailure(generation,
                                  {std::nullopt,
                                   L(QStringLiteral("update_answer_too_large"))
                                       .replace(QStringLiteral("{size}"),
                                                isolatedValue(localizedDataSize(AnswerLimits::UpdateAnswerBytes)))});
                return;
            case HttpResult::Outcome::timedOut:
                finishWithFailure(generation, {UpdateError::timeout, describe(UpdateError::timeout)});
                return;
            case HttpResult::Outcome::refused:
                // Sent elsewhere than the update service: not an answer of it.
                finishWithFailure(generation, {UpdateError::invalidURL, describe(UpdateError::invalidURL)});
                return;
            case HttpResult::Outcome::transportError:
                finishWithFailure(generation, {UpdateError::networkError, describe(UpdateError::networkError)});
                return;
            case HttpResult::Outcome::httpStatus:
                // An error page is no answer.
                finishWithFailure(generation, {UpdateError::parseError, describe(UpdateError::parseError)});
                return;
            case HttpResult::Outcome::ok:
                break;
            }
            // Decoding and the answer files stay off the main thread.
            struct Stored {
                std::optional<UpdateInfo> info;
                std::optional<QString> writeError;
            };
            scheduler.runInBackground(
                this,
                [folder, body = result.body] {
                    // A body that does not decode leaves info empty, and nothing is written or
                    // swept.
                    Stored stored{UpdateInfo::fromJson(body), std::nullopt};
                    if (stored.info) {
                        stored.writeError = cacheUpdateInfo(folder, *stored.info);
                        // Old answers are swept only when there is no write error, including when
                        // the version was already kept.
                        if (!stored.writeError)
                            cleanOldCache(folder);
                    }
                    return stored;
                },
                [this, generation](Stored stored) {
                    // A decode failure is a parse error; a write failure carries no UpdateError
                    // but the file's error text, so a fetched answer that cannot be kept still
                    // fails the check.
                    if (!stored.info)
                        finishWithFailure(generation, {UpdateError::parseError, describe(UpdateError::parseError)});
                    else if (stored.writeError)
                        finishWithFailure(generation, {std::nullopt, *stored.writeError});
                    else
                        finishWithAnswer(generation, *stored.info);
                });
        });
}

void UpdateManager::finishWithAnswer(quint64 generation, const UpdateInfo& info)
{
    if (generation != m_generation)
        return; // a newer check is running; its answer decides
    // A success clears the previous failure so lastFailure only describes the latest finished
    // check.
    m_lastFailure.reset();
    setUpdateInfo(info);
    // hasNewVersion was cleared at the start of the check and becomes true only here;
    // latestVersion keeps an earlier value when this answer is not newer.
    if (isNewerVersion(info.version, m_currentVersion)) {
        setHasNewVersion(true);
        if (m_latestVersion != info.version) {
            m_latestVersion = info.version;
            emit latestVersionChanged();
        }
    }
    // Only a successful check moves the last check date, so after a failure an automatic check
    // stays due.
    saveLastCheckDate();
    setChecking(false);
    emit checkFinished(true);
}

void UpdateManager::finishWithFailure(quint64 generation, const CheckFailure& failure)
{
    // Logged before the generation test, so failures of superseded checks still appear in the log.
    qCWarning(lcCatalog).noquote() << QStringLiteral("Update check failed: ") + failure.description;

    if (generation != m_generation)
        return;
    // The answer stays empty from the start of the check, and latestVersion is left as it was.
    m_lastFailure = failure;
    setChecking(false);
    emit checkFinished(false);
}

void UpdateManager::openDownloadPage(QObject* context, std::function<void(PageOpening)> done)
{
    // done may be empty; tell calls it only when set.
    const auto tell = [&done](PageOpening opening) {
        if (done)
            done(opening);
    };
    if (!m_updateInfo)
        return tell(PageOpening::noPage);
    // The address is trimmed and parsed strictly; anything that is not an http or https URL with a
    // host gets noPage without trying.
    const QUrl url(m_updateInfo->downloadUrl.trimmed(), QUrl::StrictMode);
    if (!UrlPolicy::isOpenableInBrowser(url))
        return tell(PageOpening::noPage);
    // The logged form leaves out the query and any user info.
    const QString shown = url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    // done moves into the opener's callback, which reports opened or failed.
    m_opener.openAndConfirm(url, context, [shown, done = std::move(done)](bool opened) {
        if (!opened)
            qCWarning(lcCatalog).noquote() << QStringLiteral("Could not open the download page ") + shown;
        if (done)
            done(opened ? PageOpening::opened : PageOpening::failed);
    });
}

QString UpdateManager::lastCheckDateText() const
{
    if (!m_lastCheckDate.isValid())
        return L(QLatin1String(kNeverCheckedKey));
    return localizedDateTime(m_lastCheckDate);
}

bool UpdateManager::isPexelsShowEnabled() const
{
    // Any non-blank key from the provider makes this false whatever the answer says; otherwise the
    // answer's pexels_show decides, and no answer means false.
    if (m_pexelsApiKey && !m_pexelsApiKey().trimmed().isEmpty())
        return false;
    return m_updateInfo && m_updateInfo->pexelsShow;
}

void UpdateManager::setChecking(bool checking)
{
    // Each setter emits its signal only on a real change, so repeated calls during a check raise
    // no extra notifications.
    if (m_isCheckingUpdate == checking)
        return;
    m_isCheckingUpdate = checking;
    emit isCheckingUpdateChanged();
}

void UpdateManager::setHasNewVersion(bool value)
{
    if (m_hasNewVersion == value)
        return;
    m_hasNewVersion = value;
    emit hasNewVersionChanged();
}

void UpdateManager::setUpdateInfo(const std::optional<UpdateInfo>& info)
{
    // Compared through UpdateInfo's defaulted equality, so setting an equal answer emits nothing.
    if (m_updateInfo == info)
        return;
    m_updateInfo = info;
    emit updateInfoChanged();
}

} // namespace muralis
