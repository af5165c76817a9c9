#pragma once

#include "catalog/UpdateError.h"
#include "catalog/UpdateInfo.h"
#include "core/SettingsOptions.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace muralis {

class Scheduler;
class UrlOpener;
class UserDefaults;

// Asks the application's web service whether a newer version exists, publishes the
// answer for the about page, remembers when it last checked, and keeps the last
// few answers as JSON files in "UpdateCache". The answer also carries the switch
// that shows the photographer credit.
class UpdateManager final : public QObject {
    Q_OBJECT

public:
    static constexpr auto LastCheckDateKey = "LastUpdateCheckDate";
    static constexpr auto FirstRunDateKey = "FirstRunDate";
    static constexpr auto CacheFolderName = "UpdateCache";
    static constexpr auto UpdateCheckPath = "/app/update/check.php?app=wallpapers";
    static constexpr qint64 CheckIntervalSeconds = 604'800; // 7 days: the weekly interval
    static constexpr qint64 DailyIntervalSeconds = 86'400;
    static constexpr qint64 MonthlyIntervalSeconds = 30 * DailyIntervalSeconds;
    static constexpr int RequestTimeoutMs = 6'000;
    static constexpr int KeptAnswerFiles = 5;

    // Why the last check failed: an UpdateError, or none for a failure that is not
    // one of them (the answer file could not be written), with the text logged.
    struct CheckFailure {
        std::optional<UpdateError> error;
        QString description;
    };

    using ApiKeyProvider = std::function<QString()>;
    // The update check frequency setting, read each time a check may be due.
    using CheckFrequencyProvider = std::function<UpdateCheckFrequency()>;

    // `updateCheckURL` empty: no service is configured and every check ends with
    // a network error without sending anything.
    UpdateManager(QString updateCheckURL, QString dataFolder, QString currentVersion, Scheduler& scheduler,
                  UserDefaults& defaults, UrlOpener& opener, ApiKeyProvider pexelsApiKey,
                  CheckFrequencyProvider checkFrequency, QObject* parent = nullptr);

    // The endpoint under a service base; empty when the base is.
    static QString updateCheckUrlFor(const QString& serviceBase);
    // True when `remote` is a newer dotted version than `current`; parts may be of any
    // length, and a version that is not plain dotted numbers is never newer (nor older).
    static bool isNewerVersion(const QString& remote, const QString& current);
    // Digits and dots only, no empty part: "1", "1.10.0", "2.0.12345678901234567890".
    static bool isPlainVersion(const QString& version);
    // The file an answer of this version is kept in: a digest, so that any version
    // makes a valid name.
    static QString answerFileName(const QString& version);

    bool isCheckingUpdate() const { return m_isCheckingUpdate; }
    bool hasNewVersion() const { return m_hasNewVersion; }
    QString latestVersion() const { return m_latestVersion; }
    const std::optional<UpdateInfo>& updateInfo() const { return m_updateInfo; }
    QDateTime lastCheckDate() const { return m_lastCheckDate; }
    const std::optional<CheckFailure>& lastFailure() const { return m_lastFailure; }

    QString cacheDirectory() const { return m_cacheDirectory; }
    // The version offered versions are compared with ("1.0" when none was given).
    QString currentVersion() const { return m_currentVersion; }

    // The time between automatic checks; none for "never".
    static std::optional<qint64> checkIntervalFor(UpdateCheckFrequency frequency);
    // Whether the automatic check is due: never with the frequency "never";
    // otherwise when no check succeeded yet or the last one is at least a day, a
    // week or a month old, as the check frequency says.
    bool shouldCheckForUpdates() const;
    // Starts a check; the published state follows on the main thread.
    void checkForUpdates();
    // Starts a check only when one is due; true when it did.
    bool checkForUpdatesIfDue();
    // Whether an update service is configured; without one no check can be made.
    bool isServiceConfigured() const { return !m_updateCheckURL.isEmpty(); }
    // Opens the answer's download page in the browser (http and https only) and
    // tells `done` how that went, unless `context` is gone by then.
    enum class PageOpening {
        opened,
        noPage, // no answer, or its address is not a web page: nothing was tried
        failed, // the desktop could not open it (no browser)
    };
    void openDownloadPage(QObject* context, std::function<void(PageOpening)> done);
    // The text of "never_checked", or the last check's date and time in the interface language.
    QString lastCheckDateText() const;
    // Whether cards show the photographer credit.
    bool isPexelsShowEnabled() const;

signals:
    void isCheckingUpdateChanged();
    void hasNewVersionChanged();
    void latestVersionChanged();
    void updateInfoChanged();
    void lastCheckDateChanged();
    // Each check ends with this, after its state was published.
    void checkFinished(bool success);

private:
    void loadLastCheckDate();
    void recordFirstRunDate();
    void saveLastCheckDate();
    void finishWithFailure(quint64 generation, const CheckFailure& failure);
    void finishWithAnswer(quint64 generation, const UpdateInfo& info);
    void setChecking(bool checking);
    void setHasNewVersion(bool value);
    void setUpdateInfo(const std::optional<UpdateInfo>& info);

    QString m_updateCheckURL;
    QString m_cacheDirectory;
    QString m_currentVersion;
    Scheduler& m_scheduler;
    UserDefaults& m_defaults;
    UrlOpener& m_opener;
    ApiKeyProvider m_pexelsApiKey;
    CheckFrequencyProvider m_checkFrequency;
    QNetworkAccessManager m_network;

    bool m_isCheckingUpdate = false;
    bool m_hasNewVersion = false;
    QString m_latestVersion;
    std::optional<UpdateInfo> m_updateInfo;
    QDateTime m_lastCheckDate;
    std::optional<CheckFailure> m_lastFailure;
    quint64 m_generation = 0;
};

} // namespace muralis
