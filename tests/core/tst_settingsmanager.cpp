/*
 * Tests the settings store against fake preferences, keyring, login items, file panels and
 * scheduler. Each test builds a Fixture and passes make() a preference store and a keyring, then
 * checks what the store reads, writes back, announces and reports. Preference entries are compared
 * one by one, including each value's type, so a volume written as an integer instead of a double
 * would fail. The key tests use two keyrings: FakeCredentialStore, whose answers are already in
 * place when make() returns, and DeferredCredentialStore, which holds every answer until
 * answerAll() so a test can act while the key is still loading.
 */
#include "support/LogCapture.h"
#include "support/NoticeChecks.h"
#include "support/SettingValue.h"
#include "support/TestMain.h"

#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "platform/JsonUserDefaults.h"
#include "platform/fake/FakeCredentialStore.h"
#include "platform/fake/FakeFilePanels.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeUserDefaults.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <cerrno>

namespace tst_settingsmanager {

using namespace muralis;

namespace {
// A keyring whose answers wait until the test releases them, as a real one does.
class DeferredCredentialStore final : public CredentialStore {
public:
    // Queues the lookup instead of answering. When released, it passes the stored value, or
    // nullopt if the key is absent, and always nullopt as the second argument.
    void read(const QString& key, ReadCallback callback) override
    {
        // The closure captures this, so the store must outlive every queued answer. In each test
        // it is declared before the settings store that queues into it.
        pending << [this, key, callback] {
            callback(values.contains(key) ? std::optional(values.value(key)) : std::nullopt, std::nullopt);
        };
    }
    // The value reaches values only when the queued closure runs. Until answerAll() a test still
    // sees the old entry, which is what lets the loading tests check that an early save overwrote
    // nothing.
    void write(const QString& key, const QString& value, WriteCallback callback) override
    {
        pending << [this, key, value, callback] {
            values.insert(key, value);
            callback(std::nullopt);
        };
    }
    // Like write, the removal is deferred, so a cleared key stays in values until the test
    // releases the answers.
    void remove(const QString& key, WriteCallback callback) override
    {
        pending << [this, key, callback] {
            values.remove(key);
            callback(std::nullopt);
        };
    }
    // Runs the answers first in, first out, so a read queued at construction is answered before
    // any write queued by a later save. takeFirst() removes each closure before calling it, so
    // answers queued by a callback also run in this same loop.
    void answerAll()
    {
        while (!pending.isEmpty())
            pending.takeFirst()();
    }
    // The keyring's contents. Tests seed it directly before make() to stand for a key saved in an
    // earlier session.
    QMap<QString, QString> values;
    // Answers not yet given, in the order they were asked for.
    QList<std::function<void()>> pending;
};

// Everything a settings store needs, with the notifications it posts counted.
struct Fixture {
    // The store's data folder. The default local wallpaper and download folders are derived from
    // its path, and it is deleted when the fixture goes out of scope.
    QTemporaryDir dataFolder;
    // Declared before notices so it is already constructed when notices is initialised with it.
    // Members are built in declaration order, so swapping the two would hand notices an unbuilt
    // scheduler.
    FakeScheduler clock;
    GlobalNotificationManager notices{clock};
    FakeLoginItems loginItems;
    FakeFilePanels panels;
    // Counts settingsSaved signals from every store this fixture made, so it adds up across
    // reloads within one test.
    int savedNotifications = 0;

    // Every instance's saves are counted.
    std::unique_ptr<SettingsManager> make(UserDefaults& defaults, CredentialStore& keys)
    {
        // The data folder path is passed so the default folders land inside the temporary
        // directory rather than a real home folder.
        auto settings
            = std::make_unique<SettingsManager>(defaults, keys, notices, clock, dataFolder.path(), loginItems, panels);
        // The lambda captures the fixture, so each store must be destroyed before the fixture. In
        // every test the store is declared after it.
        QObject::connect(settings.get(), &SettingsManager::settingsSaved, [this] { ++savedNotifications; });
        return settings;
    }
    QStringList errorNotices()
    {
        // Runs pending scheduled work first, so notices that are delivered through the scheduler
        // are present before they are read.
        clock.runPending();
        return test::errorNotices(notices);
    }
};

// The item name used in the keyring. It is also the plain preference entry that the migration
// tests plant and expect to be removed.
const QString kApiKey = QStringLiteral("PexelsApiKey");
} // namespace

class TestSettingsManager : public QObject {
    Q_OBJECT
private slots:
    void emptyPreferencesGiveDefaultsAndWriteBackFive();
    void storedValuesAreTakenOrIgnored_data();
    void storedValuesAreTakenOrIgnored();
    void saveWritesEverySettingAndAnnouncesEachTime();
    void retiredKeysStayAsStored();
    void changesLiveInMemoryUntilSaved();
    void optionsRoundTripByExactRawValue();
    void labelsComeFromTheStringTable();
    void apiKeyLivesOnlyInTheKeyring();
    void plainApiKeyCopyMovesIntoTheKeyring();
    void keyringKeyWinsOverAPlainCopy();
    void earlySaveNeverOverwritesTheStoredKey();
    void keyTypedWhileLoadingWins();
    void keyringFailureKeepsTheKeyOutOfFilesAndTellsOnce();
    void keyringIsAskedOnlyOnceAKeyWasSaved();
    void failedSaveIsToldWithItsReason();
    void failedSaveGoesBackToTheStoredValues();
};

// With nothing stored, the store writes back only the five boolean and volume entries, each with
// its default value and type. Choice and folder settings are not written, and no save is
// announced.
void TestSettingsManager::emptyPreferencesGiveDefaultsAndWriteBackFive()
{
    Fixture f;
    FakeUserDefaults defaults;
    FakeCredentialStore keys;
    auto settings = f.make(defaults, keys);

    QCOMPARE(settings->wallpaperChangeFrequency(), WallpaperChangeFrequency::manual);
    QCOMPARE(settings->wallpaperChangeMode(), WallpaperChangeMode::random);
    QCOMPARE(settings->wallpaperSources(), (WallpaperSourceSet{WallpaperSource::online, WallpaperSource::local}));
    const QString local = f.dataFolder.filePath(QStringLiteral("ovelo_wallpapers"));
    QCOMPARE(settings->localWallpaperPath(), QUrl::fromLocalFile(local));
    QCOMPARE(settings->downloadPath(), QUrl::fromLocalFile(local + QStringLiteral("/downloads")));
    QCOMPARE(settings->downloadFolder(), local + QStringLiteral("/downloads"));
    QCOMPARE(settings->cacheCleanupFrequency(), CacheCleanupFrequency::weekly);
    QCOMPARE(settings->energySavingMode(), EnergySavingMode::balanced);
    QCOMPARE(settings->videoWallpaperFrameRate(), VideoFrameRate::full);
    QCOMPARE(settings->dynamicWallpaperVolume(), 0.0);
    QCOMPARE(settings->launchAtLogin(), true);
    QCOMPARE(settings->pexelsApiKey(), QString());
    QCOMPARE(settings->autoCheckUpdate(), true);
    QCOMPARE(settings->updateCheckFrequency(), UpdateCheckFrequency::weekly);
    QCOMPARE(settings->intelligentWallpaperControl(), true);
    QCOMPARE(settings->hideDesktopIcons(), false);
    // No key flag is stored, so the key counts as loaded at once and no keyring lookup is needed.
    QVERIFY(settings->isApiKeyLoaded());

    const QMap<QString, QVariant> written{
        {QStringLiteral("DynamicWallpaperVolume"), 0.0}, {QStringLiteral("LaunchAtLogin"), true},
        {QStringLiteral("AutoCheckUpdate"), true},       {QStringLiteral("IntelligentWallpaperControl"), true},
        {QStringLiteral("HideDesktopIcons"), false},
    };
    // Checks that the file holds exactly these five entries and no others.
    QCOMPARE(defaults.keys(), QStringList(written.keys()));
    for (auto it = written.begin(); it != written.end(); ++it) {
        QCOMPARE(defaults.value(it.key()), it.value());
        // 0.0 must come back as a double and true as a bool. Equal values of another type would
        // pass the line above but fail here.
        QCOMPARE(defaults.value(it.key()).typeId(), it.value().typeId());
    }
    QVERIFY(keys.values.isEmpty()); // nothing is written to the keyring until a save
    QCOMPARE(f.savedNotifications, 0);
}

// Each row stores one raw preference value, then states the property value the store must report
// and whether the reset is logged.
void TestSettingsManager::storedValuesAreTakenOrIgnored_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("expected");
    // When true, the log must contain "Reset <key> to its default". When false, it must not.
    QTest::addColumn<bool>("resetLogged"); // a value this program cannot use is named in the log

    const auto mode = [](WallpaperChangeMode m) { return QVariant::fromValue(m); };
    const auto rate = [](VideoFrameRate r) { return QVariant::fromValue(r); };
    const auto sources = [](WallpaperSourceSet s) { return QVariant::fromValue(s); };
    const QString folder = QStringLiteral("/srv/pictures/new folder");

    QTest::newRow("mode: raw value") << "WallpaperChangeMode" << QVariant(QStringLiteral("sequential"))
                                     << QByteArray("wallpaperChangeMode") << mode(WallpaperChangeMode::sequential)
                                     << false;
    // Any text that is not an exact raw value falls back to the default random and is logged.
    QTest::newRow("mode: no raw value") << "WallpaperChangeMode" << QVariant(QStringLiteral("shuffle"))
                                        << QByteArray("wallpaperChangeMode") << mode(WallpaperChangeMode::random)
                                        << true;
    QTest::newRow("mode: not a text") << "WallpaperChangeMode" << QVariant(qint64(2))
                                      << QByteArray("wallpaperChangeMode") << mode(WallpaperChangeMode::random) << true;
    // Raw values are case-sensitive: "Half" is rejected and the default full frame rate is kept.
    QTest::newRow("frame rate: capitalised")
        << "VideoWallpaperFrameRate" << QVariant(QStringLiteral("Half")) << QByteArray("videoWallpaperFrameRate")
        << rate(VideoFrameRate::full) << true;
    QTest::newRow("frame rate: raw value")
        << "VideoWallpaperFrameRate" << QVariant(QStringLiteral("eighth")) << QByteArray("videoWallpaperFrameRate")
        << rate(VideoFrameRate::eighth) << false;
    QTest::newRow("frequency") << "WallpaperChangeFrequency" << QVariant(QStringLiteral("every6Hours"))
                               << QByteArray("wallpaperChangeFrequency")
                               << QVariant::fromValue(WallpaperChangeFrequency::every6Hours) << false;
    QTest::newRow("cleanup") << "CacheCleanupFrequency" << QVariant(QStringLiteral("never"))
                             << QByteArray("cacheCleanupFrequency") << QVariant::fromValue(CacheCleanupFrequency::never)
                             << false;
    QTest::newRow("energy") << "EnergySavingMode" << QVariant(QStringLiteral("aggressive"))
                            << QByteArray("energySavingMode") << QVariant::fromValue(EnergySavingMode::aggressive)
                            << false;
    QTest::newRow("update check") << "UpdateCheckFrequency" << QVariant(QStringLiteral("monthly"))
                                  << QByteArray("updateCheckFrequency")
                                  << QVariant::fromValue(UpdateCheckFrequency::monthly) << false;

    // Unknown names in the list are dropped one by one, so only local survives here, and the drop
    // is logged.
    QTest::newRow("sources: unknown text dropped")
        << "WallpaperSources" << QVariant(QStringList{QStringLiteral("local"), QStringLiteral("cloud")})
        << QByteArray("wallpaperSources") << sources({WallpaperSource::local}) << true;
    // An empty list is a valid choice: it gives an empty set and nothing is logged.
    QTest::newRow("sources: empty array")
        << "WallpaperSources" << QVariant(QStringList{}) << QByteArray("wallpaperSources") << sources({}) << false;
    // A non-text element makes the whole list unusable, so the default set of online and local is
    // used instead.
    QTest::newRow("sources: a number inside")
        << "WallpaperSources" << QVariant(QVariantList{QVariant(QStringLiteral("online")), QVariant(5)})
        << QByteArray("wallpaperSources") << sources({WallpaperSource::online, WallpaperSource::local}) << true;
    QTest::newRow("sources: not an array")
        << "WallpaperSources" << QVariant(QStringLiteral("online")) << QByteArray("wallpaperSources")
        << sources({WallpaperSource::online, WallpaperSource::local}) << true;

    // The folder does not exist, yet it is accepted. Folder values are judged by their form, not
    // by whether the folder is on disk.
    QTest::newRow("folder: missing folder is taken")
        << "DownloadPath" << QVariant(QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded))
        << QByteArray("downloadPath") << QVariant(QUrl::fromLocalFile(folder)) << false;
    QTest::newRow("folder: plain absolute path")
        << "LocalWallpaperPath" << QVariant(folder) << QByteArray("localWallpaperPath")
        << QVariant(QUrl::fromLocalFile(folder)) << false;
    // An invalid expected value in these rows means the default stays. The test works that default
    // out from a store made over empty preferences.
    QTest::newRow("folder: does not parse") << "DownloadPath" << QVariant(QStringLiteral("file:///tmp/a b"))
                                            << QByteArray("downloadPath") << QVariant() << true;
    QTest::newRow("folder: not a file address")
        << "DownloadPath" << QVariant(QStringLiteral("https://example.com/pictures")) << QByteArray("downloadPath")
        << QVariant() << true;
    QTest::newRow("folder: relative") << "LocalWallpaperPath" << QVariant(QStringLiteral("pictures"))
                                      << QByteArray("localWallpaperPath") << QVariant() << true;
    // A file address naming a host is rejected, as is any address that is not a local path.
    QTest::newRow("folder: other host") << "DownloadPath" << QVariant(QStringLiteral("file://server/share"))
                                        << QByteArray("downloadPath") << QVariant() << true;

    QTest::newRow("volume: number") << "DynamicWallpaperVolume" << QVariant(35.5)
                                    << QByteArray("dynamicWallpaperVolume") << QVariant(35.5) << false;
    // Numeric text is converted, so "40" gives 40.0.
    QTest::newRow("volume: numeric text") << "DynamicWallpaperVolume" << QVariant(QStringLiteral("40"))
                                          << QByteArray("dynamicWallpaperVolume") << QVariant(40.0) << false;
    QTest::newRow("volume: other text") << "DynamicWallpaperVolume" << QVariant(QStringLiteral("loud"))
                                        << QByteArray("dynamicWallpaperVolume") << QVariant(0.0) << true;
    // Out-of-range numbers are clamped to 0 to 100 without a reset log: 250 gives 100 and -3 gives
    // 0.
    QTest::newRow("volume: above the range") << "DynamicWallpaperVolume" << QVariant(250.0)
                                             << QByteArray("dynamicWallpaperVolume") << QVariant(100.0) << false;
    QTest::newRow("volume: below the range") << "DynamicWallpaperVolume" << QVariant(qint64(-3))
                                             << QByteArray("dynamicWallpaperVolume") << QVariant(0.0) << false;
    QTest::newRow("login: stored false stays")
        << "LaunchAtLogin" << QVariant(false) << QByteArray("launchAtLogin") << QVariant(false) << false;
    // An integer 0 is taken as false.
    QTest::newRow("login: zero") << "LaunchAtLogin" << QVariant(qint64(0)) << QByteArray("launchAtLogin")
                                 << QVariant(false) << false;
    QTest::newRow("icons: stored true") << "HideDesktopIcons" << QVariant(true) << QByteArray("hideDesktopIcons")
                                        << QVariant(true) << false;
}

void TestSettingsManager::storedValuesAreTakenOrIgnored()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);
    QFETCH(bool, resetLogged);
    Fixture f;
    FakeUserDefaults defaults;
    defaults.setValue(key, stored);
    FakeCredentialStore keys;
    test::LogCapture log;
    auto settings = f.make(defaults, keys);
    // Counts log lines only while this store is constructed, because the capture starts right
    // before make().
    QCOMPARE(log.count(QStringLiteral("Reset ") + key + QStringLiteral(" to its default")) > 0, resetLogged);
    if (!expected.isValid()) // the default stays
        expected = test::settingValue(*f.make(*std::make_unique<FakeUserDefaults>(), keys), property);
    QCOMPARE(test::settingValue(*settings, property), expected);
    // Even rejected values stay in the file as stored, so a later reset only happens in memory.
    QCOMPARE(defaults.value(key), stored); // loading never rewrites a stored value
}

// After six setters, one save writes every preference entry in its stored form, puts the key in
// the keyring, and announces. A second unchanged save writes and announces again.
void TestSettingsManager::saveWritesEverySettingAndAnnouncesEachTime()
{
    Fixture f;
    FakeUserDefaults defaults;
    FakeCredentialStore keys;
    auto settings = f.make(defaults, keys);
    settings->setWallpaperChangeFrequency(WallpaperChangeFrequency::every2Hours);
    settings->setWallpaperSources({WallpaperSource::local});
    settings->setDownloadPath(QUrl::fromLocalFile(QStringLiteral("/srv/my pictures")));
    settings->setDynamicWallpaperVolume(55);
    settings->setLaunchAtLogin(false);
    // The key is only held in memory here. It reaches the keyring on the save below.
    settings->setPexelsApiKey(QStringLiteral("k-123"));

    settings->saveSettings();
    QCOMPARE(f.savedNotifications, 1);
    // Choices are stored as raw text, sources as a text list, and folders as fully encoded file
    // addresses, so the space becomes %20. The volume set as the integer 55 is stored as 55.0.
    const QMap<QString, QVariant> expected{
        {QStringLiteral("WallpaperChangeFrequency"), QStringLiteral("every2Hours")},
        {QStringLiteral("WallpaperChangeMode"), QStringLiteral("random")},
        {QStringLiteral("WallpaperSources"), QStringList{QStringLiteral("local")}},
        {QStringLiteral("DownloadPath"), QStringLiteral("file:///srv/my%20pictures")},
        {QStringLiteral("LocalWallpaperPath"),
         QUrl::fromLocalFile(f.dataFolder.filePath(QStringLiteral("ovelo_wallpapers"))).toString(QUrl::FullyEncoded)},
        {QStringLiteral("CacheCleanupFrequency"), QStringLiteral("weekly")},
        {QStringLiteral("EnergySavingMode"), QStringLiteral("balanced")},
        {QStringLiteral("VideoWallpaperFrameRate"), QStringLiteral("full")},
        {QStringLiteral("DynamicWallpaperVolume"), 55.0},
        {QStringLiteral("LaunchAtLogin"), false},
        {QStringLiteral("AutoCheckUpdate"), true},
        {QStringLiteral("UpdateCheckFrequency"), QStringLiteral("weekly")},
        {QStringLiteral("IntelligentWallpaperControl"), true},
        {QStringLiteral("HideDesktopIcons"), false},
        {QStringLiteral("ApiKeyInKeyring"), true},
    };
    QCOMPARE(defaults.keys(), QStringList(expected.keys()));
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        QCOMPARE(defaults.value(it.key()), it.value());
        QCOMPARE(defaults.value(it.key()).typeId(), it.value().typeId());
    }
    QCOMPARE(keys.values.value(kApiKey), QStringLiteral("k-123"));

    // A second save without changes writes every entry again and announces again.
    const int writesBefore = defaults.writeCount;
    settings->saveSettings();
    // The write count difference shows the second save is not skipped even though nothing changed.
    QCOMPARE(defaults.writeCount - writesBefore, 14);
    QCOMPARE(f.savedNotifications, 2);

    // Another store over the same preferences reads back what was saved.
    auto reloaded = f.make(defaults, keys);
    QCOMPARE(reloaded->downloadPath(), QUrl::fromLocalFile(QStringLiteral("/srv/my pictures")));
    QCOMPARE(reloaded->wallpaperSources(), WallpaperSourceSet{WallpaperSource::local});
    QCOMPARE(reloaded->pexelsApiKey(), QStringLiteral("k-123"));
    QCOMPARE(reloaded->launchAtLogin(), false);
}

// The Dock-icon and menu-bar switches of earlier versions mean nothing on Linux: their
// entries are neither read nor written, so a file that holds them keeps them as they are.
void TestSettingsManager::retiredKeysStayAsStored()
{
    Fixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    {
        // The scope closes this instance after flush(), before the file is opened again below.
        JsonUserDefaults earlier(path); // as an earlier version left the file
        earlier.setValue(QStringLiteral("ShowDockIcon"), QStringLiteral("yes"));
        earlier.setValue(QStringLiteral("improvedMenuBarSync"), false);
        earlier.flush();
    }
    FakeCredentialStore keys;
    test::LogCapture log;
    {
        JsonUserDefaults defaults(path);
        auto settings = f.make(defaults, keys);
        // Saving writes the known entries but leaves the two unknown ones untouched, and nothing
        // is reset, as the log check confirms.
        settings->saveSettings();
        defaults.flush();
    }
    const JsonUserDefaults saved(path);
    QCOMPARE(saved.value(QStringLiteral("ShowDockIcon")), QVariant(QStringLiteral("yes")));
    QCOMPARE(saved.value(QStringLiteral("improvedMenuBarSync")), QVariant(false));
    QVERIFY(saved.contains(QStringLiteral("LaunchAtLogin"))); // the save did write
    QCOMPARE(log.count(QStringLiteral("Reset ")), 0);

    // An empty file does not gain them.
    FakeUserDefaults empty;
    auto fresh = f.make(empty, keys);
    fresh->saveSettings();
    QVERIFY(!empty.contains(QStringLiteral("ShowDockIcon")));
    QVERIFY(!empty.contains(QStringLiteral("improvedMenuBarSync")));
}

// Setters change only the in-memory value and signal only when the value actually changes.
// Preferences stay untouched until a save.
void TestSettingsManager::changesLiveInMemoryUntilSaved()
{
    Fixture f;
    FakeUserDefaults defaults;
    defaults.setValue(QStringLiteral("WallpaperChangeMode"), QStringLiteral("sequential"));
    FakeCredentialStore keys;
    auto settings = f.make(defaults, keys);
    QSignalSpy modeChanged(settings.get(), &SettingsManager::wallpaperChangeModeChanged);
    QSignalSpy volumeChanged(settings.get(), &SettingsManager::dynamicWallpaperVolumeChanged);
    settings->setWallpaperChangeMode(WallpaperChangeMode::sequential); // unchanged: no signal
    // The default volume is already 0.0, so this sets the same value and must not signal.
    settings->setDynamicWallpaperVolume(0.0);
    QCOMPARE(modeChanged.count(), 0);
    QCOMPARE(volumeChanged.count(), 0);
    settings->setWallpaperChangeMode(WallpaperChangeMode::manual);
    // 101 is clamped to 100. A value that still differs from the old one gives one signal.
    settings->setDynamicWallpaperVolume(101.0); // kept within range
    QCOMPARE(modeChanged.count(), 1);
    QCOMPARE(settings->dynamicWallpaperVolume(), 100.0);

    // Nothing was saved, so the file still holds the first value and a new store over it reads
    // sequential.
    QCOMPARE(defaults.value(QStringLiteral("WallpaperChangeMode")), QVariant(QStringLiteral("sequential")));
    QCOMPARE(f.make(defaults, keys)->wallpaperChangeMode(), WallpaperChangeMode::sequential);
    QCOMPARE(f.savedNotifications, 0);
}

// Exercises the free helpers for choices: how many cases there are, their order, raw text in both
// directions, and string table keys.
void TestSettingsManager::optionsRoundTripByExactRawValue()
{
    QCOMPARE(allCases<WallpaperChangeFrequency>().size(), 6);
    QCOMPARE(rawValue(WallpaperChangeFrequency::every30Minutes), QStringLiteral("every30Minutes"));
    QCOMPARE(allCases<UpdateCheckFrequency>().first(), UpdateCheckFrequency::daily);
    QCOMPARE(allCases<CacheCleanupFrequency>().first(), CacheCleanupFrequency::never);
    QCOMPARE(fromRaw<VideoFrameRate>(QStringLiteral("quarter")), std::optional(VideoFrameRate::quarter));
    // Raw lookup is exact and case-sensitive, so "Quarter" gives no value, and neither does empty
    // text.
    QVERIFY(!fromRaw<VideoFrameRate>(QStringLiteral("Quarter")));
    QVERIFY(!fromRaw<WallpaperSource>(QString()));
    // Every energy mode's raw text must convert back to the same mode.
    for (auto e : allCases<EnergySavingMode>())
        QCOMPARE(fromRaw<EnergySavingMode>(rawValue(e)), std::optional(e));
    // String table keys do not always match raw values: hourly maps to interval_1hour and half to
    // half_framerate.
    QCOMPARE(displayNameKey(WallpaperChangeFrequency::hourly), QStringLiteral("interval_1hour"));
    QCOMPARE(displayNameKey(VideoFrameRate::half), QStringLiteral("half_framerate"));
    QCOMPARE(displayNameKey(CacheCleanupFrequency::monthly), QStringLiteral("monthly"));
}

void TestSettingsManager::labelsComeFromTheStringTable()
{
    // The shared language service speaks the language chosen in the (isolated) preferences.
    LocalizationManager::shared().setLanguage(SupportedLanguage::english);
    QCOMPARE(LocalizationManager::shared().currentLanguage(), SupportedLanguage::english);
    // Labels are looked up through each choice's string table key in the current language.
    QCOMPARE(displayName(WallpaperChangeFrequency::every30Minutes), QStringLiteral("Every 30 Minutes"));
    QCOMPARE(displayName(WallpaperChangeFrequency::daily), QStringLiteral("Every Day"));
    QCOMPARE(displayName(CacheCleanupFrequency::never), QStringLiteral("Never"));
    QCOMPARE(displayName(UpdateCheckFrequency::monthly), QStringLiteral("Monthly"));
    QCOMPARE(displayName(VideoFrameRate::half), QStringLiteral("Half"));
    // The number argument is inserted into the translated text.
    QCOMPARE(L(QStringLiteral("total_tasks"), 3), QStringLiteral("3 tasks total"));
}

// The key never appears in the preferences file. Saving with no key leaves the keyring alone,
// saving a key writes it there, and a blank key deletes the keyring item.
void TestSettingsManager::apiKeyLivesOnlyInTheKeyring()
{
    Fixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    JsonUserDefaults defaults(path);
    FakeCredentialStore keys;
    auto settings = f.make(defaults, keys);
    QCOMPARE(settings->pexelsApiKey(), QString());
    // With an empty key the save makes no keyring call at all.
    settings->saveSettings();
    QVERIFY(!keys.values.contains(kApiKey)); // no key: the keyring is left alone

    settings->setPexelsApiKey(QStringLiteral("secret-key-1"));
    settings->saveSettings();
    QCOMPARE(keys.values.value(kApiKey), QStringLiteral("secret-key-1"));
    // JsonUserDefaults writes to disk only on flush(), so the file contents are checked after this
    // call.
    defaults.flush();
    QVERIFY(QFileInfo::exists(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(!content.contains("secret-key-1"));
    // Neither the value nor the entry name is in the file. Only the ApiKeyInKeyring flag records
    // that a key exists.
    QVERIFY(!content.contains("PexelsApiKey"));

    // Only blanks: no key, and no empty secret left in the keyring either.
    settings->setPexelsApiKey(QStringLiteral("   "));
    settings->saveSettings();
    QVERIFY(!keys.values.contains(kApiKey));
    // Still one write: deleting the item does not count as a write, so no empty value was written.
    QCOMPARE(keys.writes, 1);
    defaults.flush();
    QCOMPARE(JsonUserDefaults(path).value(QStringLiteral("ApiKeyInKeyring")), QVariant(false));
}

void TestSettingsManager::failedSaveIsToldWithItsReason()
{
    Fixture f;
    FakeUserDefaults defaults;
    FakeCredentialStore keys;
    auto settings = f.make(defaults, keys);
    // The fake's failSave reports a failure with the given system error. ENOSPC must come out as
    // the readable reason after the fixed prefix.
    defaults.failSave(FileProblem::fromErrno(ENOSPC));
    // errorNotices() runs the scheduler first, so the notice posted for the failure is included.
    QCOMPARE(f.errorNotices(),
             QStringList{QStringLiteral("The change could not be saved: There is no space left on the disk")});
}

// After a failed save the settings are the stored ones again, and say so, so every
// control shows what the next start will read.
void TestSettingsManager::failedSaveGoesBackToTheStoredValues()
{
    Fixture f;
    FakeUserDefaults defaults;
    FakeCredentialStore keys;
    auto settings = f.make(defaults, keys);
    // The first save puts every entry in the file, so the snapshot holds a full set of stored
    // values to go back to.
    settings->saveSettings(); // every setting is in the file
    const QMap<QString, QVariant> onDisk = defaults.snapshot();
    const bool hidden = settings->hideDesktopIcons();
    const WallpaperChangeFrequency frequency = settings->wallpaperChangeFrequency();
    const int writesBefore = defaults.writeCount;
    QSignalSpy hiddenChanged(settings.get(), &SettingsManager::hideDesktopIconsChanged);
    QSignalSpy frequencyChanged(settings.get(), &SettingsManager::wallpaperChangeFrequencyChanged);
    settings->setHideDesktopIcons(!hidden);
    settings->setWallpaperChangeFrequency(WallpaperChangeFrequency::every6Hours);
    // This save counts its own writes, so the revert below can be shown to add none.
    settings->saveSettings();
    const int writesOfTheSave = defaults.writeCount - writesBefore;

    // The failure carries the snapshot as the file's contents. The store must take those values
    // back and signal each change.
    defaults.failSave(FileProblem::fromErrno(ENOSPC), onDisk);
    QCOMPARE(settings->hideDesktopIcons(), hidden);
    QCOMPARE(settings->wallpaperChangeFrequency(), frequency);
    // Two signals each: one from the setter above and one from going back after the failure.
    QCOMPARE(hiddenChanged.size(), 2);
    QCOMPARE(frequencyChanged.size(), 2);
    // Going back writes nothing of its own.
    QCOMPARE(defaults.writeCount - writesBefore, writesOfTheSave);
    QCOMPARE(f.errorNotices().size(), 1);
}

// A plain key left in the preferences is copied into the keyring and the plain entry is removed
// while the store is being constructed.
void TestSettingsManager::plainApiKeyCopyMovesIntoTheKeyring()
{
    Fixture f;
    FakeUserDefaults defaults;
    defaults.setValue(kApiKey, QStringLiteral("left-behind"));
    FakeCredentialStore keys;
    auto settings = f.make(defaults, keys);
    QCOMPARE(settings->pexelsApiKey(), QStringLiteral("left-behind"));
    QCOMPARE(keys.values.value(kApiKey), QStringLiteral("left-behind"));
    QVERIFY(!defaults.contains(kApiKey));
}

// When the flag says a key is in the keyring, the keyring's value is used. The older plain copy is
// discarded rather than migrated over it.
void TestSettingsManager::keyringKeyWinsOverAPlainCopy()
{
    Fixture f;
    FakeUserDefaults defaults;
    defaults.setValue(kApiKey, QStringLiteral("old"));
    FakeCredentialStore keys;
    keys.values.insert(kApiKey, QStringLiteral("current"));
    defaults.setValue(SettingsManager::ApiKeyInKeyringKey, true);
    auto settings = f.make(defaults, keys);
    QCOMPARE(settings->pexelsApiKey(), QStringLiteral("current"));
    QCOMPARE(keys.values.value(kApiKey), QStringLiteral("current"));
    QVERIFY(!defaults.contains(kApiKey));
}

// A save made before the keyring answers must not write or delete the key, even though in memory
// the key is still empty at that point.
void TestSettingsManager::earlySaveNeverOverwritesTheStoredKey()
{
    Fixture f;
    FakeUserDefaults defaults;
    DeferredCredentialStore keys;
    keys.values.insert(kApiKey, QStringLiteral("stored"));
    defaults.setValue(SettingsManager::ApiKeyInKeyringKey, true);
    auto settings = f.make(defaults, keys);
    QSignalSpy loaded(settings.get(), &SettingsManager::apiKeyLoadFinished);
    QVERIFY(!settings->isApiKeyLoaded());
    settings->saveSettings(); // the window shows before the keyring answered
    QCOMPARE(f.savedNotifications, 1);
    // Releases the read first, then anything the save queued. The stored value survives, so the
    // save queued no overwrite or removal.
    keys.answerAll();
    QCOMPARE(loaded.count(), 1);
    QVERIFY(settings->isApiKeyLoaded());
    QCOMPARE(settings->pexelsApiKey(), QStringLiteral("stored"));
    QCOMPARE(keys.values.value(kApiKey), QStringLiteral("stored"));
}

// A key set while the keyring read is still pending is kept over the value the read returns. The
// save writes the typed key, and that write runs after the read.
void TestSettingsManager::keyTypedWhileLoadingWins()
{
    Fixture f;
    FakeUserDefaults defaults;
    DeferredCredentialStore keys;
    keys.values.insert(kApiKey, QStringLiteral("stored"));
    defaults.setValue(SettingsManager::ApiKeyInKeyringKey, true);
    auto settings = f.make(defaults, keys);
    settings->setPexelsApiKey(QStringLiteral("typed"));
    settings->saveSettings();
    keys.answerAll();
    QCOMPARE(settings->pexelsApiKey(), QStringLiteral("typed"));
    QCOMPARE(keys.values.value(kApiKey), QStringLiteral("typed"));
}

// With the keyring unavailable, a key set in the session is still used but never written to the
// preferences file. The failure is reported once across repeated saves.
void TestSettingsManager::keyringFailureKeepsTheKeyOutOfFilesAndTellsOnce()
{
    Fixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    JsonUserDefaults defaults(path);
    FakeCredentialStore keys;
    // The fake fails every call while this flag is set.
    keys.unavailable = true;
    auto settings = f.make(defaults, keys);
    // The key counts as loaded even though the keyring cannot be reached. No key flag is stored,
    // so no lookup is needed.
    QVERIFY(settings->isApiKeyLoaded());

    settings->saveSettings(); // no key: nothing to tell
    QVERIFY(f.errorNotices().isEmpty());

    settings->setPexelsApiKey(QStringLiteral("secret-key-2"));
    settings->saveSettings();
    settings->saveSettings();
    // One notice for two failing saves: the second save with the same key does not report the
    // failure again.
    QCOMPARE(f.errorNotices().size(), 1);
    QCOMPARE(settings->pexelsApiKey(), QStringLiteral("secret-key-2")); // still usable in this session
    defaults.flush();
    QVERIFY(QFileInfo::exists(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("secret-key-2"));
}

// A fresh login may have a keyring service but no keyring yet: asking it would make
// the desktop ask for a new keyring's password. Until a key is saved, nothing asks.
void TestSettingsManager::keyringIsAskedOnlyOnceAKeyWasSaved()
{
    // reads and writes are counted across all three sessions below, which share these preferences
    // and this keyring.
    Fixture f;
    FakeUserDefaults defaults;
    FakeCredentialStore keys;
    {
        auto settings = f.make(defaults, keys);
        QVERIFY(settings->isApiKeyLoaded());
        settings->saveSettings();
        settings->saveSettings();
        // With no key ever saved, neither a read nor a write reaches the keyring, and saves still
        // succeed.
        QCOMPARE(keys.reads, 0);
        QCOMPARE(keys.writes, 0);

        settings->setPexelsApiKey(QStringLiteral("saved0key"));
        settings->saveSettings();
        QCOMPARE(keys.writes, 1);
        // Saving a key sets the flag that makes the next start read the keyring.
        QCOMPARE(defaults.value(SettingsManager::ApiKeyInKeyringKey), QVariant(true));
    }
    {
        // Next start: the saved key is read back.
        auto settings = f.make(defaults, keys);
        // The flag is set, so the keyring is read once while the store is constructed.
        QCOMPARE(keys.reads, 1);
        QCOMPARE(settings->pexelsApiKey(), QStringLiteral("saved0key"));
        settings->saveSettings();
        // The key is unchanged, so this save does not write it to the keyring again.
        QCOMPARE(keys.writes, 1);
        // Cleared: the keyring's item is deleted, and not read again.
        settings->setPexelsApiKey(QString());
        settings->saveSettings();
        // Clearing the key removes the keyring item without adding a write, and sets the flag back
        // to false.
        QCOMPARE(keys.writes, 1);
        QVERIFY(!keys.values.contains(kApiKey));
        QCOMPARE(defaults.value(SettingsManager::ApiKeyInKeyringKey), QVariant(false));
    }
    auto settings = f.make(defaults, keys);
    // The flag is false, so this start does not read the keyring and the key stays empty.
    QCOMPARE(keys.reads, 1);
    QCOMPARE(settings->pexelsApiKey(), QString());
}

MURALIS_TEST_MAIN(TestSettingsManager)

} // namespace tst_settingsmanager

#include "tst_settingsmanager.moc"
