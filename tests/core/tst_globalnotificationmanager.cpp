/*
 * Drives the notice centre on a fake scheduler, so expiries happen only as a test advances the
 * clock. Most show, hide and update calls are queued and take effect in call order at runPending.
 * showDownloading and the cancel request act at once. Each test then reads the active entries, the
 * primary notice or the download summaries. Data-driven rows pin the speed, remaining-time and
 * elapsed-time texts that DownloadStats formats.
 */
#include "support/TestMain.h"

#include "core/GlobalNotificationManager.h"
#include "platform/fake/FakeScheduler.h"

#include <QSignalSpy>

namespace tst_globalnotificationmanager {

using namespace muralis;
using namespace std::chrono_literals;

namespace {
// A notice centre on a virtual clock.
struct Fixture {
    // Declared before notices so it is built first and destroyed last, since the manager is
    // constructed over it.
    FakeScheduler clock;
    GlobalNotificationManager notices{clock};

    // Keys of the active entries, in the order activeNotifications gives them.
    QStringList keys() const
    {
        QStringList result;
        for (const NotificationEntry& e : notices.activeNotifications())
            result << e.key;
        return result;
    }
};
} // namespace

class TestGlobalNotificationManager : public QObject {
    Q_OBJECT
private slots:
    void operationsHopToTheMainTurnInCallOrder();
    void showDownloadingActsAtOnce();
    void downloadUpdateRenewsOnlyAnExistingEntry();
    void settingWallpaperUpdateEditsInPlaceOnlyWhenShown();
    void cancelIsAskedOnlyOfACancellableSettingNotice_data();
    void cancelIsAskedOnlyOfACancellableSettingNotice();
    void successAndErrorNoticesExpireOnTheirOwn();
    void longNoticesStayLongEnoughToRead_data();
    void longNoticesStayLongEnoughToRead();
    void primaryNotificationFollowsPriority();
    void averageAndPositionCountDownloads();
    void downloadStatsTexts_data();
    void downloadStatsTexts();
    void speedInTheLanguage_data();
    void speedInTheLanguage();
    void elapsedTimeTexts_data();
    void elapsedTimeTexts();
};

void TestGlobalNotificationManager::operationsHopToTheMainTurnInCallOrder()
{
    Fixture f;
    QSignalSpy changed(&f.notices, &GlobalNotificationManager::activeNotificationsChanged);
    f.notices.showSearching(QStringLiteral("Searching"));
    f.notices.showSettingWallpaper(QStringLiteral("Setting"));
    f.notices.hideSearching();
    QVERIFY(f.notices.activeNotifications().isEmpty());
    // Three queued operations run here: show search, show setting, hide search. Each changed the
    // list, hence three announcements, and the search shown and hidden in the same turn leaves no
    // entry.
    f.clock.runPending();
    QCOMPARE(f.keys(), QStringList{QStringLiteral("setting_wallpaper")});
    QCOMPARE(changed.count(), 3);

    f.notices.hideSearching(); // absent: nothing happens, nothing is announced
    // hideDownloading adds the download_ prefix itself, as the hide of "a" further down shows, so
    // this names an entry that was never shown.
    f.notices.hideDownloading(QStringLiteral("photo_1_original"));
    f.clock.runPending();
    QCOMPARE(changed.count(), 3);

    const auto item = f.notices.notification(QStringLiteral("setting_wallpaper"));
    QVERIFY(item);
    QCOMPARE(item->type, NotificationType::settingWallpaper);
    QCOMPARE(item->message, QStringLiteral("Setting"));
    QVERIFY(!item->progress);
    // The clock has not moved since the show, so the start time is the instant of the show.
    QCOMPARE(item->startTime, f.clock.now());
}

void TestGlobalNotificationManager::showDownloadingActsAtOnce()
{
    Fixture f;
    // No runPending: this show is visible at once, unlike the queued operations.
    f.notices.showDownloading(QStringLiteral("download_photo_1_large2x"), QStringLiteral("Downloading"), 0.0);
    const auto item = f.notices.notification(QStringLiteral("download_photo_1_large2x"));
    QVERIFY(item);
    QCOMPARE(item->type, NotificationType::downloading);
    QCOMPARE(item->progress, std::optional<double>(0.0));
    QVERIFY(!item->downloadStats);
}

void TestGlobalNotificationManager::downloadUpdateRenewsOnlyAnExistingEntry()
{
    Fixture f;
    // No entry: nothing stored.
    f.notices.updateDownloadProgress(QStringLiteral("video_9_original"), 0.25);
    f.clock.runPending();
    QVERIFY(f.notices.activeNotifications().isEmpty());

    const QString key = QStringLiteral("download_photo_1_large2x");
    f.notices.showDownloading(key, QStringLiteral("Downloading"), 0.0);
    const NotificationItem before = *f.notices.notification(key);
    f.clock.advance(1500ms);
    // Fields in order are bytes received, bytes in all, speed in bytes per second and a time
    // stamp: here 500 of 1000 bytes at 2048 B/s.
    const DownloadStats stats{500, 1000, 2048.0, f.clock.now()};
    // The update names the download without its download_ prefix and still reaches key. It
    // replaces the entry with a new id and a start time 1500 ms later, keeping the message.
    f.notices.updateDownloadProgress(QStringLiteral("photo_1_large2x"), 0.5, stats);
    f.clock.runPending();
    const NotificationItem after = *f.notices.notification(key);
    QVERIFY(after.id != before.id);
    QCOMPARE(after.startTime, before.startTime.addMSecs(1500));
    QCOMPARE(after.message, before.message);
    QCOMPARE(after.type, NotificationType::downloading);
    QCOMPARE(after.progress, std::optional<double>(0.5));
    QCOMPARE(after.downloadStats, std::optional<DownloadStats>(stats));
}

void TestGlobalNotificationManager::settingWallpaperUpdateEditsInPlaceOnlyWhenShown()
{
    Fixture f;
    // Without a shown notice the update is dropped; it does not create one.
    f.notices.updateSettingWallpaper(0.3, QStringLiteral("ignored"));
    f.clock.runPending();
    QVERIFY(f.notices.activeNotifications().isEmpty());

    f.notices.showSettingWallpaper(QStringLiteral("Setting"));
    f.clock.runPending();
    const NotificationItem shown = *f.notices.notification(QStringLiteral("setting_wallpaper"));
    f.clock.advance(700ms);
    // Both updates run in order at the next turn. The message comes from the first, the only one
    // that gives a message, and the progress from the second.
    f.notices.updateSettingWallpaper(0.4, QStringLiteral("Downloading 40%"));
    f.notices.updateSettingWallpaper(0.6);
    f.clock.runPending();
    const NotificationItem updated = *f.notices.notification(QStringLiteral("setting_wallpaper"));
    // Unlike a download update, this edit keeps the id and start time although the clock moved 700
    // ms.
    QCOMPARE(updated.id, shown.id);
    QCOMPARE(updated.startTime, shown.startTime);
    QCOMPARE(updated.message, QStringLiteral("Downloading 40%"));
    QCOMPARE(updated.progress, std::optional<double>(0.6));

    // A new show replaces the entry whole, dropping the progress gained.
    f.notices.showSettingWallpaper(QStringLiteral("Setting again"));
    f.clock.runPending();
    QVERIFY(!f.notices.notification(QStringLiteral("setting_wallpaper"))->progress);
}

void TestGlobalNotificationManager::cancelIsAskedOnlyOfACancellableSettingNotice_data()
{
    QTest::addColumn<QString>("shown"); // "none", "plain", "cancellable", "cancellable, then plain"
    QTest::addColumn<int>("requests");
    QTest::newRow("no notice") << "none" << 0;
    QTest::newRow("a set in progress") << "plain" << 0;
    QTest::newRow("waiting for a download") << "cancellable" << 1;
    QTest::newRow("the download came") << "cancellable, then plain" << 0;
}

void TestGlobalNotificationManager::cancelIsAskedOnlyOfACancellableSettingNotice()
{
    QFETCH(QString, shown);
    QFETCH(int, requests);
    Fixture f;
    QSignalSpy asked(&f.notices, &GlobalNotificationManager::settingWallpaperCancelRequested);
    // For "cancellable, then plain" both shows run, so the plain one replaces the cancellable one
    // within the same turn.
    if (shown.startsWith(u"cancellable"))
        f.notices.showSettingWallpaper(QStringLiteral("Downloading"), true);
    if (shown.endsWith(u"plain"))
        f.notices.showSettingWallpaper(QStringLiteral("Setting"));
    f.clock.runPending();
    // Progress keeps the notice as it was shown.
    f.notices.updateSettingWallpaper(0.5);
    f.clock.runPending();
    // No runPending follows: the signal is counted straight away, so the request is answered from
    // the state at hand.
    f.notices.requestSettingWallpaperCancel();
    QCOMPARE(asked.size(), requests);
}

void TestGlobalNotificationManager::successAndErrorNoticesExpireOnTheirOwn()
{
    Fixture f;
    // The first success is shown at t = 0. The second success and the error join at t = 1000 ms,
    // so all three are shown together.
    f.notices.showSuccess(QStringLiteral("Done"));
    f.clock.runPending();
    f.clock.advance(1000ms);
    f.notices.showSuccess(QStringLiteral("Done"));
    f.notices.showError(QStringLiteral("Failed"));
    f.clock.runPending();
    QCOMPARE(f.notices.activeNotifications().size(), 3);

    // A success key is success_ followed by an upper-case UUID in 8-4-4-4-12 groups, so two
    // successes with the same text never share a key.
    const QRegularExpression successKey(
        QStringLiteral("^success_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    const auto& entries = f.notices.activeNotifications();
    QVERIFY(successKey.match(entries[0].key).hasMatch());
    QVERIFY(entries[0].key != entries[1].key);
    // A success is stored as a finished download: type downloading with progress 1.0.
    QCOMPARE(entries[0].item.type, NotificationType::downloading);
    QCOMPARE(entries[0].item.progress, std::optional<double>(1.0));
    QVERIFY(entries[2].key.startsWith(QStringLiteral("error_")));
    QCOMPARE(entries[2].item.type, NotificationType::error);
    QVERIFY(!entries[2].item.progress);

    f.clock.advance(1999ms); // t = 2999 ms: the first success is still shown
    QCOMPARE(f.notices.activeNotifications().size(), 3);
    f.clock.advance(1ms); // t = 3000 ms
    // A success stays 3000 ms and an error 5000 ms, so the error shown at 1000 ms goes at 1000 +
    // 5000 = 6000 ms.
    QCOMPARE(f.notices.activeNotifications().size(), 2);
    f.clock.advance(1000ms); // t = 4000 ms: the second success goes
    QCOMPARE(f.keys().size(), 1);
    QVERIFY(f.keys()[0].startsWith(QStringLiteral("error_")));
    f.clock.advance(2000ms); // t = 6000 ms: the error, shown at 1000 ms, goes
    QVERIFY(f.notices.activeNotifications().isEmpty());
}

void TestGlobalNotificationManager::longNoticesStayLongEnoughToRead_data()
{
    QTest::addColumn<bool>("error");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("staysMs");
    // The rows fit 60 ms added for each character past 40, on top of the kind's time, with a cap
    // of 20000 ms. 140 characters give 5000 + 100 × 60 = 11000 ms and 90 give 3000 + 50 × 60 =
    // 6000 ms. 600 would give 38600 ms, so the cap applies.
    QTest::newRow("a short success") << false << 25 << 3000;
    QTest::newRow("a short error") << true << 40 << 5000;
    QTest::newRow("an error of two sentences") << true << 140 << 5000 + 100 * 60;
    QTest::newRow("a success of a sentence") << false << 90 << 3000 + 50 * 60;
    QTest::newRow("the key's help, capped") << true << 600 << 20000;
}

// A notice of a few words goes at its kind's time; a longer one stays as long as
// it takes to read, and still goes.
void TestGlobalNotificationManager::longNoticesStayLongEnoughToRead()
{
    QFETCH(bool, error);
    QFETCH(int, length);
    QFETCH(int, staysMs);
    Fixture f;
    const QString message(length, QLatin1Char('a'));
    error ? f.notices.showError(message) : f.notices.showSuccess(message);
    f.clock.runPending();
    QCOMPARE(f.notices.activeNotifications().size(), 1);
    // One millisecond short of staysMs the notice is still there, and at staysMs it is gone, which
    // pins the exact expiry instant.
    f.clock.advance(std::chrono::milliseconds(staysMs - 1));
    QCOMPARE(f.notices.activeNotifications().size(), 1);
    f.clock.advance(1ms);
    QVERIFY(f.notices.activeNotifications().isEmpty());
}

void TestGlobalNotificationManager::primaryNotificationFollowsPriority()
{
    Fixture f;
    QVERIFY(!f.notices.primaryNotification());
    f.notices.showSearching(QStringLiteral("search"));
    // Downloads outrank searching, and two downloads are compared by key.
    f.notices.showDownloading(QStringLiteral("download_a"), QStringLiteral("download a"), 0.1);
    f.notices.showDownloading(QStringLiteral("download_b"), QStringLiteral("download b"), 0.2);
    f.clock.runPending();
    QCOMPARE(f.notices.primaryNotification()->message, QStringLiteral("download a")); // first in map order
    f.notices.showSettingWallpaper(QStringLiteral("setting"));
    f.notices.showError(QStringLiteral("error"));
    f.clock.runPending();
    // An error outranks setting the wallpaper and the downloads.
    QCOMPARE(f.notices.primaryNotification()->message, QStringLiteral("error"));
    // Advancing by ErrorDisplayDuration expires the short error; the setting notice then outranks
    // the downloads still shown.
    f.clock.advance(GlobalNotificationManager::ErrorDisplayDuration);
    QCOMPARE(f.notices.primaryNotification()->message, QStringLiteral("setting"));
    f.notices.hideSettingWallpaper();
    // hideDownloading takes the key without its download_ prefix.
    f.notices.hideDownloading(QStringLiteral("a"));
    f.notices.hideDownloading(QStringLiteral("b"));
    f.clock.runPending();
    // With setting and downloads gone, only the search is left.
    QCOMPARE(f.notices.primaryNotification()->type, NotificationType::searching);
}

void TestGlobalNotificationManager::averageAndPositionCountDownloads()
{
    Fixture f;
    // An empty centre averages to a count of 0 with progress 0.0 and has no position.
    QCOMPARE(f.notices.averageDownloadProgress(), (DownloadProgressSummary{0, 0.0}));
    QVERIFY(!f.notices.downloadTaskPosition());

    f.notices.showDownloading(QStringLiteral("download_a"), QStringLiteral("a"), 0.4);
    QVERIFY(!f.notices.downloadTaskPosition());  // one download: no position
    f.notices.showSuccess(QStringLiteral("ok")); // a success notice counts as a finished download
    f.clock.runPending();
    // Counted are the download at 0.4 and the success at 1.0. Both started at t = 0, and the
    // running download ranks first of the two.
    QCOMPARE(f.notices.averageDownloadProgress().count, 2);
    QCOMPARE(f.notices.downloadTaskPosition(), (std::optional<DownloadTaskPosition>({1, 2})));

    // Progress renews the start time: the download now sorts after the success.
    f.clock.advance(10ms);
    // The update names "a" and reaches download_a. The success, started earlier, now ranks first,
    // leaving the download second of two.
    f.notices.updateDownloadProgress(QStringLiteral("a"), 0.4);
    f.clock.runPending();
    QCOMPARE(f.notices.downloadTaskPosition(), (std::optional<DownloadTaskPosition>({2, 2})));

    // Entries at 0.4, 1.0 and 0.3 (a setting-wallpaper notice does not count).
    f.notices.showSettingWallpaper(QStringLiteral("setting"));
    f.clock.runPending();
    f.notices.showDownloading(QStringLiteral("download_c"), QStringLiteral("c"), 0.3);
    // Queued behind showDownloading, which already acted; this 0.9 does not enter the average.
    f.notices.updateSettingWallpaper(0.9);
    f.clock.runPending();
    QCOMPARE(f.notices.averageDownloadProgress().count, 3);
    // (0.4 + 1.0 + 0.3) / 3 ≈ 0.567 over the three counted entries.
    QCOMPARE(f.notices.averageDownloadProgress().averageProgress, (0.4 + 1.0 + 0.3) / 3);

    // All finished: the position is the first.
    f.notices.updateDownloadProgress(QStringLiteral("a"), 1.0);
    f.notices.updateDownloadProgress(QStringLiteral("c"), 1.0);
    f.clock.runPending();
    // With no download running, the position falls to 1 of the 3 counted entries.
    QCOMPARE(f.notices.downloadTaskPosition(), (std::optional<DownloadTaskPosition>({1, 3})));
}

void TestGlobalNotificationManager::downloadStatsTexts_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<qint64>("downloaded");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("speedText");
    QTest::addColumn<QString>("remainingText");
    // Under a second left reads as one: never 00:00 while bytes are missing.
    QTest::newRow("rounds down below a kilobyte") << 1023.4 << qint64(0) << qint64(100) << "1,023 B/s"
                                                  << "00:01";
    // Rounding comes before the unit is chosen. 1023.6 rounds to 1024 B/s and shows as 1.0 kB/s,
    // while 1023.4 rounds to 1023 and stays in bytes.
    QTest::newRow("rounds up to a kilobyte") << 1023.6 << qint64(0) << qint64(100) << "1.0 kB/s"
                                             << "00:01";
    // One byte left at 101683 B/s needs a fraction of a second, which is rounded up to one.
    QTest::newRow("a last byte missing") << 99.3 * 1024 << qint64(99'999) << qint64(100'000) << "99.3 kB/s"
                                         << "00:01";
    // 2500 bytes at 1000 B/s take 2.5 s, rounded up to 3.
    QTest::newRow("a part of a second over whole seconds") << 1000.0 << qint64(0) << qint64(2'500) << "1,000 B/s"
                                                           << "00:03";
    QTest::newRow("exactly a kilobyte") << 1024.0 << qint64(0) << qint64(0) << "1.0 kB/s"
                                        << "--:--";
    // 1048575 / 1024 = 1023.999, shown as 1,024.0 kB/s. The switch to MB waits until the speed
    // itself reaches 1048576 B/s.
    QTest::newRow("just below a megabyte") << 1048575.0 << qint64(0) << qint64(0) << "1,024.0 kB/s"
                                           << "--:--";
    QTest::newRow("exactly a megabyte") << 1048576.0 << qint64(0) << qint64(0) << "1.0 MB/s"
                                        << "--:--";
    // No speed, or nothing left to receive (total 0 above, all received below), gives --:-- for
    // the remaining time.
    QTest::newRow("no speed yet") << 0.0 << qint64(0) << qint64(100) << "0 B/s"
                                  << "--:--";
    // 10000 / 1024 = 9.77, shown as 9.8 kB/s; the units step by powers of 1024.
    QTest::newRow("all received") << 10000.0 << qint64(100) << qint64(100) << "9.8 kB/s"
                                  << "--:--";
    QTest::newRow("100 seconds left") << 10000.0 << qint64(0) << qint64(1000000) << "9.8 kB/s"
                                      << "01:40";
    // 3725 s at 1 B/s is 62 minutes 5 seconds, and the minutes are not carried into hours.
    QTest::newRow("minutes do not wrap") << 1.0 << qint64(0) << qint64(3725) << "1 B/s"
                                         << "62:05";
    // 1000 bytes at 1e-300 B/s would take about 1e303 s, which shows as --:-- instead of being
    // counted.
    QTest::newRow("too long to count") << 1e-300 << qint64(0) << qint64(1000) << "0 B/s"
                                       << "--:--";
}

void TestGlobalNotificationManager::downloadStatsTexts()
{
    QFETCH(double, speed);
    QFETCH(qint64, downloaded);
    QFETCH(qint64, total);
    // The time stamp does not enter the speed or remaining texts, so the current time serves.
    const DownloadStats stats{downloaded, total, speed, QDateTime::currentDateTime()};
    QTEST(stats.formattedSpeed(), "speedText");
    QTEST(stats.formattedRemainingTime(), "remainingText");
}

void TestGlobalNotificationManager::speedInTheLanguage_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("expected");
    // 869580 / 1024 = 849.18, shown to one decimal in each language's digits, separator and unit
    // names.
    QTest::newRow("English") << SupportedLanguage::english << 869580.0 << "849.2 kB/s";
    QTest::newRow("French names its units and its comma") << SupportedLanguage::french << 869580.0 << "849,2 ko/s";
    QTest::newRow("Russian names the second too") << SupportedLanguage::russian << 869580.0 << "849,2 кБ/с";
    QTest::newRow("German megabytes") << SupportedLanguage::german << 2.5 * 1048576 << "2,5 MB/s";
    QTest::newRow("Arabic digits") << SupportedLanguage::arabic << 869580.0 << QStringLiteral("٨٤٩٫٢ كيلوبايت/ث");
    QTest::newRow("French bytes") << SupportedLanguage::french << 512.0 << "512 o/s";
    // Below a kilobyte the byte's symbol takes no plural, whatever the count.
    QTest::newRow("Polish nothing yet") << SupportedLanguage::polish << 0.0 << "0 B/s";
    QTest::newRow("Russian two bytes") << SupportedLanguage::russian << 2.0 << "2 Б/с";
    QTest::newRow("Vietnamese nothing yet") << SupportedLanguage::vietnamese << 0.0 << QStringLiteral("0 B/s");
}

void TestGlobalNotificationManager::speedInTheLanguage()
{
    QFETCH(SupportedLanguage, language);
    QFETCH(double, speed);
    const DownloadStats stats{0, 0, speed, QDateTime::currentDateTime()};
    QTEST(stats.formattedSpeed(language), "expected");
}

void TestGlobalNotificationManager::elapsedTimeTexts_data()
{
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("expected");
    QTest::newRow("just started") << qint64(0) << "00:00";
    // 59900 ms is 59.9 s, cut to 59. 3725000 ms is 62 minutes 5 seconds with no hours, and a start
    // later than the reference time shows as zero.
    QTest::newRow("truncated, not rounded") << qint64(59'900) << "00:59";
    QTest::newRow("over an hour") << qint64(3'725'000) << "62:05";
    QTest::newRow("start in the future") << qint64(-5'000) << "00:00";
}

void TestGlobalNotificationManager::elapsedTimeTexts()
{
    QFETCH(qint64, elapsedMs);
    // A fixed UTC start makes the text depend on elapsedMs alone, not on the current clock.
    const QDateTime start(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    const DownloadStats stats{0, 0, 0.0, start};
    // formattedElapsedTime measures from the stats' start to the time passed in.
    QTEST(stats.formattedElapsedTime(start.addMSecs(elapsedMs)), "expected");
}

MURALIS_TEST_MAIN(TestGlobalNotificationManager)

} // namespace tst_globalnotificationmanager

#include "tst_globalnotificationmanager.moc"
