/*
 * Checks how SettingsManager formats byte counts, makes and chooses its folders, and applies the
 * launch-at-login setting. It also checks how XdgAutostartLoginItems writes, quotes, reads and
 * judges autostart desktop entries. Fixture builds a SettingsManager over fakes in a temporary
 * folder and counts its localWallpaperFolderChosen signals; the fake login items count requests
 * and changes and can be set to fail with a message. Notices and folder announcements wait on the
 * fake scheduler, so a test runs its pending tasks before counting them. The autostart tests
 * instead write real entries and program files under temporary folders and read them back.
 */
#include "support/LogCapture.h"
#include "support/NoticeChecks.h"
#include "support/TestMain.h"

#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "platform/AppIdentity.h"
#include "platform/Places.h"
#include "platform/XdgAutostartLoginItems.h"
#include "platform/fake/FakeCredentialStore.h"
#include "platform/fake/FakeFilePanels.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeUserDefaults.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <clocale>

namespace tst_settingsactions {

using namespace muralis;
using muralis::test::LogCapture;

namespace {
// A settings store over a private data folder, with fake login items and panels.
struct Fixture {
    QTemporaryDir root;
    // Initialized after root, which is declared first, so root's path is ready when the default
    // data folder is taken from it.
    QString dataFolder;
    FakeScheduler clock;
    // Built after clock, which it is given, because members are constructed in declaration order.
    GlobalNotificationManager notices{clock};
    FakeUserDefaults defaults;
    FakeCredentialStore keys;
    FakeLoginItems loginItems;
    FakeFilePanels panels;
    // Made in the constructor body, once every fake it is given exists. It is destroyed first,
    // before the fakes and the temporary folder.
    std::unique_ptr<SettingsManager> settings;
    // Counts localWallpaperFolderChosen signals.
    int folderChangedPosts = 0;

    // `folder`: the program's data folder, else one in the temporary folder.
    explicit Fixture(const QString& folder = {})
        : dataFolder(folder.isEmpty() ? root.filePath(QStringLiteral("data/muralis")) : folder)
    {
        settings = std::make_unique<SettingsManager>(defaults, keys, notices, clock, dataFolder, loginItems, panels);
        QObject::connect(settings.get(), &SettingsManager::localWallpaperFolderChosen,
                         [this] { ++folderChangedPosts; });
    }
    QString downloads() const { return settings->downloadFolder(); }
    QStringList errorNotices()
    {
        // Notices are posted through the scheduler, so pending tasks run before they are read.
        clock.runPending();
        return test::errorNotices(notices);
    }
};

void writeFile(const QString& path, qint64 size)
{
    // Makes any missing parent folders, so a path several levels deep can be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
}

// An executable file standing for a program.
void writeProgram(const QString& path)
{
    writeFile(path, 16);
    // Owner read, write and execute only, so the file is runnable when an entry naming it is
    // checked.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString readText(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty string.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

class TestSettingsActions : public QObject {
    Q_OBJECT
private slots:
    void byteCounts_data();
    void byteCounts();
    void byteCountsIgnoreTheLocale();
    void creationMakesBothFoldersButLeavesAFileAlone();
    void choosingTheDownloadFolder();
    void choosingTheLocalFolderAnnouncesItLater();
    void everySaveAppliesTheLoginItem();
    void loginItemFailureIsLoggedAndKeepsTheSetting();
    void launchSwitchGoesBackWhenTheLoginItemFails_data();
    void launchSwitchGoesBackWhenTheLoginItemFails();
    void saveThatCannotMakeTheLoginItemTurnsTheSettingOff();
    void anUnchangeableLoginItemIsToldOncePerFailure_data();
    void anUnchangeableLoginItemIsToldOncePerFailure();
    void autostartEntryFollowsTheSetting();
    void execArgumentsAreQuoted_data();
    void execArgumentsAreQuoted();
    void autostartEntryNamesTheProgramAndItsIcon_data();
    void autostartEntryNamesTheProgramAndItsIcon();
    void entryOfAVanishedProgramTurnsTheSwitchOff_data();
    void entryOfAVanishedProgramTurnsTheSwitchOff();
};

// Sizes in the interface language's form: its digits, its decimal and grouping
// signs and its unit names, in steps of 1024.
void TestSettingsActions::byteCounts_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("expected");
    const SupportedLanguage en = SupportedLanguage::english;
    // Below 1024, a count is shown as whole bytes with no decimal. From 1024 on, it is divided by
    // 1024 per unit and shown with one decimal: 1536 / 1024 = 1.5 gives "1.5 kB".
    QTest::newRow("zero") << en << qint64(0) << "0 B";
    QTest::newRow("bytes") << en << qint64(512) << "512 B";
    QTest::newRow("largest in bytes") << en << qint64(1023) << "1,023 B";
    QTest::newRow("one kilobyte") << en << qint64(1024) << "1.0 kB";
    QTest::newRow("one and a half kilobytes") << en << qint64(1536) << "1.5 kB";
    // 1'048'575 / 1024 = 1023.999, which rounds to 1024.0. The unit stays kB, as the row name
    // says, so the result is "1,024.0 kB", one byte short of "1.0 MB".
    QTest::newRow("tenth fixed after the unit") << en << qint64(1'048'575) << "1,024.0 kB";
    QTest::newRow("one megabyte") << en << qint64(1'048'576) << "1.0 MB";
    QTest::newRow("terabytes") << en << qint64(2) * 1024 * 1024 * 1024 * 1024 << "2.0 TB";
    // 198'758 / 1024 = 194.10 gives 194,1 with the Spanish decimal comma; the same count serves
    // the French, Russian, Thai and Arabic rows.
    QTest::newRow("Spanish comma") << SupportedLanguage::spanish << qint64(198'758) << "194,1 kB";
    // 213'914 / 1024 = 208.90, which rounds to 208,9.
    QTest::newRow("Italian comma") << SupportedLanguage::italian << qint64(213'914) << "208,9 kB";
    // 2'621'440 = 2.5 × 1'048'576, so the count is shown in megabytes.
    QTest::newRow("German megabytes") << SupportedLanguage::german << qint64(2'621'440) << "2,5 MB";
    QTest::newRow("French unit names") << SupportedLanguage::french << qint64(198'758) << "194,1 ko";
    QTest::newRow("Russian unit names") << SupportedLanguage::russian << qint64(198'758) << "194,1 кБ";
    QTest::newRow("Polish byte takes no plural") << SupportedLanguage::polish << qint64(3) << "3 B";
    QTest::newRow("French byte symbol") << SupportedLanguage::french << qint64(1) << "1 o";
    QTest::newRow("Thai point") << SupportedLanguage::thai << qint64(198'758) << "194.1 kB";
    QTest::newRow("Arabic digits and unit")
        << SupportedLanguage::arabic << qint64(198'758) << QStringLiteral("١٩٤٫١ كيلوبايت");
}

void TestSettingsActions::byteCounts()
{
    QFETCH(SupportedLanguage, language);
    QFETCH(qint64, bytes);
    QFETCH(QString, expected);
    LocalizationManager::shared().setLanguage(language);
    const QString shown = SettingsManager::formatByteCount(bytes);
    // The shared language is set back to English before the comparisons, because a failing
    // QCOMPARE returns at once and would leave it changed for later tests.
    LocalizationManager::shared().setLanguage(SupportedLanguage::english);
    QCOMPARE(shown, expected);
    // formattedDataSize, given the language explicitly, must agree with the form built from the
    // shared language.
    QCOMPARE(LocalizationManager::formattedDataSize(bytes, language), expected);
}

void TestSettingsActions::byteCountsIgnoreTheLocale()
{
    // Qt's default locale is saved, then set to German, to show that the format does not take its
    // decimal sign from it.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer; a null result falls back to "C".
    const std::string saved = previous ? previous : "C";
    // The C library's German locale, built here when the system has none, so that
    // C's printf would write a decimal comma.
    QTemporaryDir locales;
    bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    // With no German C locale installed, localedef compiles one into the temporary folder and
    // LOCPATH points the C library there. Without localedef, only Qt's default locale is put to
    // the test.
    if (!german && !QStandardPaths::findExecutable(QStringLiteral("localedef")).isEmpty()) {
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                         locales.filePath(QStringLiteral("de_DE.UTF-8"))});
        // Waits up to two minutes. A failed build leaves german false, and the test goes on.
        localedef.waitForFinished(120'000);
        qputenv("LOCPATH", QFile::encodeName(locales.path()));
        german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    if (german) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
        QCOMPARE(QByteArray(buffer), QByteArray("1,5")); // the trap is armed
    } else {
        qInfo() << "No German C locale here; checking Qt's default locale only";
    }

    // 1536 bytes is 1.5 kB and 1'572'864 is 1.5 × 1'048'576; under either German locale both would
    // be written with "1,5".
    const QString size = SettingsManager::formatByteCount(1536);
    const QString formatted = SettingsManager::formatByteCount(1'572'864);

    // Everything is restored before the comparisons, so a failure cannot leave the C locale,
    // LOCPATH or Qt's German default for later tests.
    std::setlocale(LC_ALL, saved.c_str());
    qunsetenv("LOCPATH");
    QLocale::setDefault(before);
    // The interface language (English here) decides, not Qt's default locale nor C's.
    QCOMPARE(size, QStringLiteral("1.5 kB"));
    QCOMPARE(formatted, QStringLiteral("1.5 MB"));
}

void TestSettingsActions::creationMakesBothFoldersButLeavesAFileAlone()
{
    // Building the manager already makes the wallpaper folder under the data folder and its
    // downloads folder.
    Fixture f;
    QVERIFY(QFileInfo(f.dataFolder + QStringLiteral("/ovelo_wallpapers/downloads")).isDir());
    QVERIFY(QFileInfo(f.dataFolder + QStringLiteral("/ovelo_wallpapers")).isDir());

    const QString file = f.root.filePath(QStringLiteral("a file"));
    writeFile(file, 3);
    // The download path points at a regular file of 3 bytes. ensureDirectoriesExist must neither
    // replace nor truncate it, while it makes the local folder three levels down.
    f.settings->setDownloadPath(QUrl::fromLocalFile(file));
    f.settings->setLocalWallpaperPath(QUrl::fromLocalFile(f.root.filePath(QStringLiteral("new/deep/folder"))));
    f.settings->ensureDirectoriesExist();
    QVERIFY(QFileInfo(file).isFile());
    QCOMPARE(QFileInfo(file).size(), 3);
    QVERIFY(QFileInfo(f.root.filePath(QStringLiteral("new/deep/folder"))).isDir());
}

void TestSettingsActions::choosingTheDownloadFolder()
{
    Fixture f;
    const QString before = f.downloads();
    // One null answer stands for a cancelled panel: the folder stays, nothing is stored and no
    // save reaches the login items.
    f.panels.answers = {std::nullopt};
    f.settings->chooseDownloadPath();
    QCOMPARE(f.downloads(), before);
    QVERIFY(!f.defaults.contains(SettingsManager::DownloadPathKey));
    QCOMPARE(f.loginItems.requestCount, 0);

    const QString chosen = f.root.filePath(QStringLiteral("picked/downloads"));
    f.panels.answers = {chosen};
    f.settings->chooseDownloadPath();
    QCOMPARE(f.downloads(), chosen);
    // The choice is stored as a file URL string and its folder is made. The single login-item
    // request shows that a save ran.
    QCOMPARE(f.defaults.value(SettingsManager::DownloadPathKey).toString(), QUrl::fromLocalFile(chosen).toString());
    QVERIFY(QFileInfo(chosen).isDir());
    QCOMPARE(f.loginItems.requestCount, 1);

    // Both panel requests are recorded; the second starts at the folder in use before and confirms
    // with the localized "select" text.
    QCOMPARE(f.panels.requests.size(), 2);
    QCOMPARE(f.panels.requests.at(1).startFolder, before);
    QCOMPARE(f.panels.requests.at(1).confirmTitle,
             LocalizationManager::shared().localizedString(QStringLiteral("select")));
    // Choosing the download folder raises no localWallpaperFolderChosen signal.
    QCOMPARE(f.folderChangedPosts, 0);
}

void TestSettingsActions::choosingTheLocalFolderAnnouncesItLater()
{
    Fixture f;
    f.panels.answers = {std::nullopt};
    f.settings->chooseLocalWallpaperPath();
    f.clock.runPending();
    QCOMPARE(f.folderChangedPosts, 0);

    const QString chosen = f.root.filePath(QStringLiteral("mine"));
    // One answer per panel shown: this call and the repeat below each take one.
    f.panels.answers = {chosen, chosen};
    f.settings->chooseLocalWallpaperPath();
    QCOMPARE(f.folderChangedPosts, 0); // not before the call returned
    QCOMPARE(f.settings->localWallpaperFolder(), chosen);
    QVERIFY(QFileInfo(chosen).isDir());
    f.clock.runPending();
    QCOMPARE(f.folderChangedPosts, 1);

    // The same folder again changes nothing: no save, no announcement; a folder
    // that went missing is made again.
    f.defaults.remove(SettingsManager::LocalWallpaperPathKey);
    QVERIFY(QDir(chosen).removeRecursively());
    f.settings->chooseLocalWallpaperPath();
    f.clock.runPending();
    QCOMPARE(f.folderChangedPosts, 1);
    QVERIFY(!f.defaults.contains(SettingsManager::LocalWallpaperPathKey));
    QVERIFY(QFileInfo(chosen).isDir());
}

void TestSettingsActions::everySaveAppliesTheLoginItem()
{
    Fixture f;
    // A new settings store has launch at login on, and each save asks the login items to match it.
    QVERIFY(f.settings->launchAtLogin());
    f.settings->saveSettings();
    f.settings->saveSettings();
    QVERIFY(f.loginItems.enabled);
    QCOMPARE(f.loginItems.requestCount, 2);
    // Two requests but one change, because the second save finds the item already enabled.
    QCOMPARE(f.loginItems.changeCount, 1);

    f.settings->setLaunchAtLogin(false);
    QVERIFY(f.loginItems.enabled); // not before a save
    f.settings->saveSettings();
    f.settings->saveSettings();
    QVERIFY(!f.loginItems.enabled);
    // Requests rise with each save, to 4, while the change count rises only at the first save
    // after the switch.
    QCOMPARE(f.loginItems.requestCount, 4);
    QCOMPARE(f.loginItems.changeCount, 2);
}

void TestSettingsActions::loginItemFailureIsLoggedAndKeepsTheSetting()
{
    Fixture f;
    f.loginItems.failure = QStringLiteral("read-only folder");
    // Captures the log so that warnings in the "muralis.settings" category can be counted by their
    // text.
    const LogCapture log;
    const auto warned = [&log](const char* phrase) {
        return log.count(QtWarningMsg, "muralis.settings",
                         QLatin1String(phrase) + QStringLiteral(": read-only folder"));
    };
    // The update tries the login item, and its warning names the direction and carries the fake's
    // failure text; the count of 1 shows it is logged once.
    f.settings->updateLaunchAtLogin();
    QCOMPARE(warned("Cannot turn launch at login on"), 1);
    f.settings->setLaunchAtLogin(false);
    f.settings->updateLaunchAtLogin();
    QCOMPARE(warned("Cannot turn launch at login off"), 1);
    // The setting stays as set, false, although the login item could not be changed.
    QVERIFY(!f.settings->launchAtLogin());
}

void TestSettingsActions::launchSwitchGoesBackWhenTheLoginItemFails_data()
{
    QTest::addColumn<bool>("enabling");
    QTest::newRow("turning on") << true;
    QTest::newRow("turning off") << false;
}

void TestSettingsActions::launchSwitchGoesBackWhenTheLoginItemFails()
{
    QFETCH(bool, enabling);
    Fixture f;
    // Starts from the opposite state, applied by one save, so each row flips the switch the other
    // way.
    f.settings->setLaunchAtLogin(!enabling);
    f.settings->saveSettings();
    QCOMPARE(f.loginItems.enabled, !enabling);
    int changes = 0;
    QObject::connect(f.settings.get(), &SettingsManager::launchAtLoginChanged, [&changes] { ++changes; });

    f.loginItems.failure = QStringLiteral("read-only folder");
    // Matches the warning by the failure text at its end and keeps it out of the test output.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("read-only folder$")));
    // changeLaunchAtLogin returns false on failure and puts the setting and its stored value back.
    QVERIFY(!f.settings->changeLaunchAtLogin(enabling));
    QCOMPARE(f.settings->launchAtLogin(), !enabling);
    QCOMPARE(f.defaults.value(SettingsManager::LaunchAtLoginKey), QVariant(!enabling));
    QCOMPARE(changes, 2);                   // there and back, so a switch shows the value again
    // One request comes from the first save and one from the failed attempt; putting the old value
    // back makes none.
    QCOMPARE(f.loginItems.requestCount, 2); // not asked again on the way back
    // The one error notice is the localized "launch_at_login_failed". The next check shows that
    // the localization gave a text other than the key itself.
    QCOMPARE(f.errorNotices(), QStringList{L(QStringLiteral("launch_at_login_failed"))});
    QVERIFY(f.errorNotices().first() != QStringLiteral("launch_at_login_failed"));

    // Once the login item can be changed, the switch works.
    f.loginItems.failure.reset();
    QVERIFY(f.settings->changeLaunchAtLogin(enabling));
    QCOMPARE(f.settings->launchAtLogin(), enabling);
    QCOMPARE(f.loginItems.enabled, enabling);
    QCOMPARE(f.defaults.value(SettingsManager::LaunchAtLoginKey), QVariant(enabling));
    // A successful flip adds no notice to the one already posted.
    QCOMPARE(f.errorNotices().size(), 1);
}

// The save of every start, on a first start where the autostart folder cannot be
// written: the setting says what is true, and the user is told.
void TestSettingsActions::saveThatCannotMakeTheLoginItemTurnsTheSettingOff()
{
    Fixture f;
    // A fresh store has the switch on, as on a first start.
    QVERIFY(f.settings->launchAtLogin());
    f.loginItems.failure = QStringLiteral("Cannot create the folder");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Cannot create the folder$")));
    f.settings->saveSettings();
    // The failed save turns the setting off, stores false and posts one notice.
    QVERIFY(!f.settings->launchAtLogin());
    QCOMPARE(f.defaults.value(SettingsManager::LaunchAtLoginKey), QVariant(false));
    QCOMPARE(f.errorNotices(), QStringList{L(QStringLiteral("launch_at_login_failed"))});
}

void TestSettingsActions::anUnchangeableLoginItemIsToldOncePerFailure_data()
{
    QTest::addColumn<bool>("onDisk");       // the autostart entry is there
    QTest::addColumn<bool>("setting");      // launchAtLogin as loaded
    QTest::addColumn<int>("noticesAtLoad"); // after the first save
    // With the entry there and the setting on, disk and setting already agree, so nothing changes
    // and no notice is posted. In the other two rows the setting has to turn to match the disk,
    // and one notice is posted.
    QTest::newRow("entry there, cannot be rewritten") << true << true << 0;
    QTest::newRow("entry there, setting off, cannot be removed") << true << false << 1;
    QTest::newRow("no entry, cannot be made") << false << true << 1;
}

// An autostart folder that cannot be written: the setting says what is on disk, and
// the user hears of it when the setting had to turn, and at each failed flip of the
// switch, never again at saves of other settings.
void TestSettingsActions::anUnchangeableLoginItemIsToldOncePerFailure()
{
    QFETCH(bool, onDisk);
    QFETCH(bool, setting);
    QFETCH(int, noticesAtLoad);
    Fixture f;
    f.loginItems.enabled = onDisk;
    f.loginItems.failure = QStringLiteral("read-only folder");
    f.settings->setLaunchAtLogin(setting);
    f.settings->saveSettings();
    QCOMPARE(f.errorNotices().size(), noticesAtLoad);
    // After the first save, the setting and its stored value match what is on disk, whichever way
    // the row started.
    QCOMPARE(f.settings->launchAtLogin(), onDisk);
    QCOMPARE(f.defaults.value(SettingsManager::LaunchAtLoginKey), QVariant(onDisk));

    // Three saves of an unrelated setting (frame rate half, full, half) must add no notice.
    for (int i = 0; i < 3; ++i) {
        f.settings->setVideoWallpaperFrameRate(i % 2 ? VideoFrameRate::full : VideoFrameRate::half);
        f.settings->saveSettings();
    }
    QCOMPARE(f.errorNotices().size(), noticesAtLoad);
    QCOMPARE(f.settings->launchAtLogin(), onDisk);

    // The user's own flip fails: told once, each time.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // Each flip fails, returns false and leaves the setting as on disk. Together with the save
        // after it, one notice is added per attempt: noticesAtLoad + 1, then + 2.
        QVERIFY(!f.settings->changeLaunchAtLogin(!onDisk));
        f.settings->saveSettings();
        QCOMPARE(f.errorNotices().size(), noticesAtLoad + attempt);
        QCOMPARE(f.settings->launchAtLogin(), onDisk);
    }
}

void TestSettingsActions::autostartEntryFollowsTheSetting()
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("autostart"));
    const QString executable = root.filePath(QStringLiteral("my apps/muralis"));
    writeProgram(executable);
    // The program path has a space, so the Exec line has to quote it.
    XdgAutostartLoginItems items(folder, executable, QStringLiteral("Muralis Dynamic Wallpaper"));
    const QString entry = folder + QStringLiteral("/muralis.desktop");
    QCOMPARE(items.entryPath(), entry);

    QVERIFY(!items.isEnabled());
    // setEnabled returns no error on success; disabling with no entry on disk succeeds without
    // doing anything.
    QCOMPARE(items.setEnabled(false), std::nullopt); // nothing to remove
    QCOMPARE(items.setEnabled(true), std::nullopt);
    QVERIFY(items.isEnabled());
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    file.close();
    QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
    QVERIFY(lines.contains(QStringLiteral("Type=Application")));
    // The program and its argument are each written in double quotes.
    QVERIFY(lines.contains(QStringLiteral("Exec=\"%1\" \"-launched-at-login\"").arg(executable)));

    // Unchanged: nothing is written (a locked folder would make any write fail).
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QCOMPARE(items.setEnabled(true), std::nullopt);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Moved program: the entry is brought up to date.
    writeProgram(root.filePath(QStringLiteral("muralis")));
    // A second object, with another program path and name, writes over the same entry file.
    XdgAutostartLoginItems moved(folder, root.filePath(QStringLiteral("muralis")), QStringLiteral("Muralis"));
    QCOMPARE(moved.setEnabled(true), std::nullopt);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(file.readAll()).contains(QStringLiteral("Name=Muralis\n")));
    file.close();

    // Disabling removes the entry file.
    QCOMPARE(moved.setEnabled(false), std::nullopt);
    QVERIFY(!QFile::exists(entry));
    QVERIFY(!moved.isEnabled());

    // Without the application's program nothing is registered.
    XdgAutostartLoginItems missing(folder, QString(), QStringLiteral("Muralis"));
    // An empty program path gives an error, and no entry is written.
    QVERIFY(missing.setEnabled(true).has_value());
    QVERIFY(!QFile::exists(entry));

    // A file where the autostart folder should be: the entry cannot be written.
    const QString blocked = root.filePath(QStringLiteral("blocked"));
    writeFile(blocked, 1);
    XdgAutostartLoginItems nowhere(blocked, executable, QStringLiteral("Muralis"));
    // Writing under a path that is a regular file fails with an error. Disabling there, with
    // nothing to remove, still succeeds.
    QVERIFY(nowhere.setEnabled(true).has_value());
    QVERIFY(!nowhere.isEnabled());
    QCOMPARE(nowhere.setEnabled(false), std::nullopt);
}

void TestSettingsActions::execArgumentsAreQuoted_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");
    // Each argument is wrapped in double quotes. Traced through the C++ escapes: /a"b$c becomes
    // "/a\\"b\\$c", with two backslashes before a quote, dollar or backquote. A single backslash
    // becomes four, % becomes %%, and a line break becomes a backslash followed by n.
    QTest::newRow("plain") << "/usr/bin/muralis"
                           << "\"/usr/bin/muralis\"";
    QTest::newRow("space") << "/opt/my apps/muralis"
                           << "\"/opt/my apps/muralis\"";
    QTest::newRow("quote and dollar") << "/a\"b$c"
                                      << "\"/a\\\\\"b\\\\$c\"";
    QTest::newRow("backquote") << "/a`b"
                               << "\"/a\\\\`b\"";
    QTest::newRow("backslash") << "/a\\b"
                               << "\"/a\\\\\\\\b\"";
    QTest::newRow("percent") << "/a%fb"
                             << "\"/a%%fb\"";
    QTest::newRow("line break") << "/a\nb"
                                << "\"/a\\nb\"";
}

void TestSettingsActions::execArgumentsAreQuoted()
{
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    QCOMPARE(XdgAutostartLoginItems::quoteExecArgument(argument), expected);
}

// Where the program lies decides what the entry starts and which icon it shows.
void TestSettingsActions::autostartEntryNamesTheProgramAndItsIcon_data()
{
    QTest::addColumn<QString>("program");   // below the temporary folder
    QTest::addColumn<QStringList>("files"); // what else is there
    QTest::addColumn<QString>("icon");      // "<id>", or a file below the temporary folder
    // Rows give paths relative to the temporary folder; id is AppIdentity's id, which is expected
    // as a plain icon name.
    const QString id = AppIdentity::id();
    const QString entry = QStringLiteral("share/applications/%1.desktop").arg(id);
    const QString builtIcon = QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(id);
    // A desktop entry under share/applications in the program's prefix marks the program as
    // installed, and its icon is named by id.
    QTest::newRow("installed") << "usr/bin/muralis" << QStringList{QStringLiteral("usr/") + entry} << id;
    QTest::newRow("installed under a prefix with a space")
        << "opt/my apps/bin/muralis" << QStringList{QStringLiteral("opt/my apps/") + entry} << id;
    // A program with a built icon file beside it, and no entry, gets that file's full path as its
    // icon.
    QTest::newRow("build folder with its built icon")
        << "src/build/muralis" << QStringList{QStringLiteral("src/build/") + builtIcon}
        << QStringLiteral("src/build/") + builtIcon;
    QTest::newRow("build folder without icons") << "src/build/muralis" << QStringList{} << id;
    // A copy in a folder named bin, with no desktop entry beside it, is not installed.
    QTest::newRow("bin folder without an entry")
        << "home/bin/muralis" << QStringList{QStringLiteral("home/bin/") + builtIcon}
        << QStringLiteral("home/bin/") + builtIcon;
}

void TestSettingsActions::autostartEntryNamesTheProgramAndItsIcon()
{
    QFETCH(QString, program);
    QFETCH(QStringList, files);
    QFETCH(QString, icon);
    QTemporaryDir root;
    writeProgram(root.filePath(program));
    for (const QString& file : files)
        writeFile(root.filePath(file), 1);
    // The icon column holds either the id, kept as it is, or a relative file, made absolute under
    // the temporary folder.
    const QString expectedIcon = icon == AppIdentity::id() ? icon : root.filePath(icon);

    XdgAutostartLoginItems items(root.filePath(QStringLiteral("autostart")), root.filePath(program),
                                 QStringLiteral("Muralis"));
    QCOMPARE(items.setEnabled(true), std::nullopt);
    const QStringList lines = readText(items.entryPath()).split(u'\n');
    QVERIFY(lines.contains(QStringLiteral("Exec=\"%1\" \"-launched-at-login\"").arg(root.filePath(program))));
    QVERIFY2(lines.contains(QStringLiteral("Icon=") + expectedIcon), qPrintable(lines.join(u'\n')));
    // programOf reads the program path back out of the entry's text.
    QCOMPARE(XdgAutostartLoginItems::programOf(lines.join(u'\n')), root.filePath(program));
    QVERIFY(items.isEnabled());
    QVERIFY(!items.isBroken());
}

// An entry whose program is gone (a build folder removed) starts nothing: the switch
// is off after the next start, that start's save removes the entry, and the next
// flip writes one for the running program.
void TestSettingsActions::entryOfAVanishedProgramTurnsTheSwitchOff_data()
{
    QTest::addColumn<QString>("exec"); // the entry's Exec line; %1 is the temporary folder
    QTest::addColumn<bool>("broken");
    // This Exec line points at the program written under "old build", so the entry is sound.
    QTest::newRow("program there") << "Exec=\"%1/old build/muralis\" \"-launched-at-login\"" << false;
    QTest::newRow("program removed") << "Exec=\"%1/gone/muralis\" \"-launched-at-login\"" << true;
    QTest::newRow("unquoted, removed") << "Exec=%1/gone/muralis -launched-at-login" << true;
    // A folder at the Exec path is not a program.
    QTest::newRow("a folder where the program was") << "Exec=\"%1/old build\"" << true;
    // A bare name is looked up on the PATH, where sh is found and the made-up name is not.
    QTest::newRow("bare name on the PATH") << "Exec=sh -launched-at-login" << false;
    QTest::newRow("bare name nowhere") << "Exec=muralis-not-installed-anywhere" << true;
    // An entry with no Exec line starts nothing, so it counts as broken.
    QTest::newRow("no Exec line") << "Name=Muralis" << true;
}

void TestSettingsActions::entryOfAVanishedProgramTurnsTheSwitchOff()
{
    QFETCH(QString, exec);
    QFETCH(bool, broken);
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("autostart"));
    writeProgram(root.filePath(QStringLiteral("old build/muralis")));
    const QString running = root.filePath(QStringLiteral("new build/muralis"));
    writeProgram(running);
    XdgAutostartLoginItems items(folder, running, QStringLiteral("Muralis"));
    QDir().mkpath(folder);
    QFile file(items.entryPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The row's %1 is filled with the temporary folder before the line goes into the entry text.
    file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Muralis\n%1\n")
                   .arg(QString(exec).replace(QStringLiteral("%1"), root.path()))
                   .toUtf8());
    file.close();
    QCOMPARE(items.isBroken(), broken);
    // In every row, the entry counts as enabled exactly when it is not broken.
    QCOMPARE(items.isEnabled(), !broken);

    // The next start: the stored setting is on.
    FakeScheduler clock;
    GlobalNotificationManager notices{clock};
    FakeUserDefaults defaults;
    defaults.setValue(SettingsManager::LaunchAtLoginKey, true);
    FakeCredentialStore keys;
    FakeFilePanels panels;
    if (broken)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no longer exists")));
    SettingsManager settings(defaults, keys, notices, clock, root.filePath(QStringLiteral("data")), items, panels);
    // The stored setting says on, but the manager holds it off when the entry is broken.
    QCOMPARE(settings.launchAtLogin(), !broken);
    settings.saveSettings();
    QCOMPARE(settings.launchAtLogin(), !broken);
    QCOMPARE(defaults.value(SettingsManager::LaunchAtLoginKey), QVariant(!broken));
    // A sound entry now starts the running program; a broken one is gone.
    QCOMPARE(QFile::exists(items.entryPath()), !broken);
    clock.runPending();
    // Turning the switch off for a vanished program posts no error notice.
    QVERIFY(test::errorNotices(notices).isEmpty());

    // The next flip writes a good entry.
    if (broken)
        QVERIFY(settings.changeLaunchAtLogin(true));
    QVERIFY(items.isEnabled());
    // In both cases the entry now names the running program under "new build".
    QCOMPARE(XdgAutostartLoginItems::programOf(readText(items.entryPath())), running);
}

MURALIS_TEST_MAIN(TestSettingsActions)

} // namespace tst_settingsactions

#include "tst_settingsactions.moc"
