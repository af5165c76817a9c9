/*
 * Tests the update checker: numeric version comparison, when an automatic check is due, how a
 * successful answer is published, stored and cached on disk, how each kind of failure is reported,
 * and which download pages may be opened. Each test builds an UpdateManager over a fake scheduler,
 * fake user defaults and a fake URL opener, mostly through Fixture, and points it at a local
 * TestHttpServer whose routes serve JSON built by answer(). A check runs asynchronously: the test
 * starts it, pumps the fake scheduler with pumpUntil until checkFinished fires or isCheckingUpdate
 * drops, and then inspects the manager, the stored last-check date and the cache directory. Time
 * moves only when a test advances the fake scheduler, so interval and timeout edges can be hit to
 * the second or millisecond.
 */
#include "support/TestMain.h"

#include "catalog/UpdateManager.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeUrlOpener.h"
#include "platform/fake/FakeUserDefaults.h"
#include "support/LogCapture.h"
#include "support/PumpUntil.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

namespace tst_updatemanager {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {

// Path the local server answers on; checkUrl derives the manager's URL from it, and the refused
// and plainHttp cases spell the same path by hand.
const QString kCheckPath = QStringLiteral("/app/update/check.php");

// Builds a complete answer body plus an extra_key the manager does not need. pexels_show is left
// out entirely while the argument stays Undefined; passing QJsonValue::Null instead puts a real
// null value into the object.
QByteArray answer(const QString& version, const QJsonValue& pexelsShow = QJsonValue::Undefined)
{
    QJsonObject json{{QStringLiteral("version"), version},
                     {QStringLiteral("download_url"), QStringLiteral("https://example.invalid/download")},
                     {QStringLiteral("release_notes"), QStringLiteral("<b>Faster</b> thumbnails")},
                     {QStringLiteral("release_date"), QStringLiteral("2026-12-01")},
                     {QStringLiteral("file_size"), QStringLiteral("24 MB")},
                     {QStringLiteral("extra_key"), 1}};
    // Undefined is the "not given" marker here; Null and booleans are both inserted.
    if (!pexelsShow.isUndefined())
        json.insert(QStringLiteral("pexels_show"), pexelsShow);
    return QJsonDocument(json).toJson();
}

// A manager against a temporary data folder and the local server.
struct Fixture {
    // The clock starts at a fixed UTC moment, so stored dates compare exactly with
    // scheduler.now(). The API key is read through a lambda over this, so assigning apiKey later
    // changes what the manager sees on its next read; the frequency is fixed at weekly.
    explicit Fixture(const QString& url, QDateTime start = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC))
        : scheduler(FakeScheduler::BackgroundWork::onWorkerThread, start)
        , manager(
              url, folder.path(), QStringLiteral("1.2.0"), scheduler, defaults, opener, [this] { return apiKey; },
              [] { return UpdateCheckFrequency::weekly; })
    {}
    // Runs in the destructor body, before any member is destroyed, so pending worker-thread jobs
    // finish while the manager and the temporary folder still exist.
    ~Fixture() { scheduler.finishBackgroundWork(); }
    // Runs one check to its end; true when it succeeded.
    bool check()
    {
        // The spy exists before the call, so an emission made during checkForUpdates is not
        // missed.
        QSignalSpy finished(&manager, &UpdateManager::checkFinished);
        manager.checkForUpdates();
        // pumpUntil gives up and returns false if the signal never arrives; that reads as a failed
        // check.
        if (!pumpUntil(scheduler, [&] { return finished.count() > 0; }))
            return false;
        // checkFinished's first argument is the success flag.
        return finished.first().first().toBool();
    }
    // Sorted names of plain files in the cache directory; subdirectories are not listed.
    QStringList answerFiles() const { return QDir(manager.cacheDirectory()).entryList(QDir::Files, QDir::Name); }
    // The files the answers of these versions are kept in, in the order of answerFiles().
    static QStringList filesOf(const QStringList& versions, const QStringList& others = {})
    {
        // Non-answer files expected to survive start the list; everything is sorted so the result
        // lines up with answerFiles().
        QStringList names = others;
        for (const QString& version : versions)
            names << UpdateManager::answerFileName(version);
        names.sort();
        return names;
    }

    // Declared before manager: members are built in declaration order, so the folder, clock,
    // defaults, opener and key exist before the manager is given them, and are destroyed after it.
    QTemporaryDir folder;
    FakeScheduler scheduler;
    FakeUserDefaults defaults;
    FakeUrlOpener opener;
    QString apiKey;
    UpdateManager manager;
};

// Turns the server's base URL into the full check URL, including its app query value.
QString checkUrl(const TestHttpServer& server)
{
    return UpdateManager::updateCheckUrlFor(server.url().toString());
}

} // namespace

// Each slot ending in _data feeds rows to the slot of the same name without the suffix.
class TestUpdateManager : public QObject {
    Q_OBJECT
private slots:
    void comparesVersionsNumerically_data();
    void comparesVersionsNumerically();
    void checksAgainAfterTheFrequencysInterval_data();
    void checksAgainAfterTheFrequencysInterval();
    void firstRunIsRecordedOnce();
    void lastCheckReadsInTheInterfaceLanguage_data();
    void lastCheckReadsInTheInterfaceLanguage();
    void successfulCheckPublishesAndStoresTheAnswer();
    void secondCheckWithinTheIntervalSendsNoRequest();
    void failuresMapToTheirErrors_data();
    void failuresMapToTheirErrors();
    void failedCheckClearsTheEarlierAnswer();
    void sameVersionIsWrittenOnce();
    void keepsTheFiveNewestAnswers();
    void unsafeVersionIsNotWrittenAsAFile_data();
    void unsafeVersionIsNotWrittenAsAFile();
    void creditFollowsAnswerAndOwnKey();
    void opensOnlyWebDownloadPages_data();
    void opensOnlyWebDownloadPages();
    void olderCheckNeverOverridesNewerOne();
};

// Parts compare as whole numbers and missing parts count as zero: "1.10" against "1.9" compares 10
// with 9, so it is newer although it sorts lower as text, and "1.2" equals "1.2.0".
void TestUpdateManager::comparesVersionsNumerically_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("newer");
    QTest::newRow("numeric, not textual") << "1.10"
                                          << "1.9" << true;
    QTest::newRow("older minor") << "1.9"
                                 << "1.10" << false;
    QTest::newRow("trailing zero is equal") << "1.2"
                                            << "1.2.0" << false;
    QTest::newRow("longer but equal") << "1.2.0.0"
                                      << "1.2" << false;
    QTest::newRow("major beats longer") << "2"
                                        << "1.9.9" << true;
    QTest::newRow("extra patch") << "1.2.1"
                                 << "1.2" << true;
    // Only plain dotted numbers compare; anything else is never newer.
    QTest::newRow("a suffix") << "1.2.3-beta"
                              << "1.2" << false;
    QTest::newRow("a part that is no number") << "1.x.5"
                                              << "1.4" << false;
    QTest::newRow("an empty part") << "1..3"
                                   << "1.2" << false;
    QTest::newRow("a signed part") << "1.+3"
                                   << "1.2" << false;
    QTest::newRow("empty remote") << ""
                                  << "1.0" << false;
    QTest::newRow("garbage") << "abc"
                             << "0" << false;
    // Parts of any length.
    QTest::newRow("a 100-digit part") << QStringLiteral("1.") + QString(100, u'9') << "1.2" << true;
    // "1.1" followed by 100 zeros makes a 101-digit second part, which outranks a 100-digit part
    // of nines.
    QTest::newRow("a 100-digit part, against a longer one")
        << QStringLiteral("1.") + QString(100, u'9') << QStringLiteral("1.1") + QString(100, u'0') << false;
    // Leading zeros are dropped: "0010" is read as 10, which beats 9.
    QTest::newRow("leading zeros") << "1.0010"
                                   << "1.9" << true;
    QTest::newRow("same") << "3.4.5"
                          << "3.4.5" << false;
}

void TestUpdateManager::comparesVersionsNumerically()
{
    QFETCH(QString, remote);
    QFETCH(QString, current);
    QFETCH(bool, newer);
    QCOMPARE(UpdateManager::isNewerVersion(remote, current), newer);
}

// Intervals in seconds: weekly is 7 × 86,400 = 604,800, daily 86,400, monthly 30 days. Reaching
// the interval exactly is due, one second short is not; a negative elapsed time (a last check in
// the future) counts as due for every frequency except never.
void TestUpdateManager::checksAgainAfterTheFrequencysInterval_data()
{
    QTest::addColumn<UpdateCheckFrequency>("frequency");
    QTest::addColumn<qint64>("secondsSinceLastCheck");
    QTest::addColumn<bool>("due");
    const auto weekly = UpdateCheckFrequency::weekly;
    QTest::newRow("weekly: exactly seven days") << weekly << qint64(604'800) << true;
    QTest::newRow("weekly: one second less") << weekly << qint64(604'799) << false;
    QTest::newRow("weekly: just checked") << weekly << qint64(0) << false;
    QTest::newRow("weekly: long ago") << weekly << qint64(90 * 86'400) << true;
    QTest::newRow("weekly: clock moved back") << weekly << qint64(-3'600) << true;
    QTest::newRow("daily: a day") << UpdateCheckFrequency::daily << qint64(86'400) << true;
    QTest::newRow("daily: a second less") << UpdateCheckFrequency::daily << qint64(86'399) << false;
    QTest::newRow("monthly: thirty days") << UpdateCheckFrequency::monthly << qint64(30 * 86'400) << true;
    QTest::newRow("monthly: eight days") << UpdateCheckFrequency::monthly << qint64(8 * 86'400) << false;
    QTest::newRow("never: long ago") << UpdateCheckFrequency::never << qint64(400 * 86'400) << false;
    QTest::newRow("never: clock moved back") << UpdateCheckFrequency::never << qint64(-3'600) << false;
}

void TestUpdateManager::checksAgainAfterTheFrequencysInterval()
{
    QFETCH(UpdateCheckFrequency, frequency);
    QFETCH(qint64, secondsSinceLastCheck);
    QFETCH(bool, due);
    const QDateTime now(QDate(2026, 5, 10), QTime(8, 30), Qt::UTC);
    QTemporaryDir folder;
    FakeScheduler scheduler(FakeScheduler::BackgroundWork::onWorkerThread, now);
    FakeUserDefaults defaults;
    FakeUrlOpener opener;
    // Negative rows put the stored last check after now.
    defaults.setValue(QLatin1String(UpdateManager::LastCheckDateKey), now.addSecs(-secondsSinceLastCheck));
    // No service URL and no key provider: only the schedule logic runs and no check starts.
    UpdateManager manager({}, folder.path(), QStringLiteral("1.0"), scheduler, defaults, opener, {},
                          [frequency] { return frequency; });
    QCOMPARE(manager.lastCheckDate(), now.addSecs(-secondsSinceLastCheck));
    QCOMPARE(manager.shouldCheckForUpdates(), due);
    // A valid stored date is present, so the text is a date rather than the word for never.
    QVERIFY(manager.lastCheckDateText() != QLatin1String("Never"));
}

void TestUpdateManager::firstRunIsRecordedOnce()
{
    // No stored last check: a check is due at once and the text is the word for never.
    Fixture first({});
    QVERIFY(first.manager.shouldCheckForUpdates());
    QCOMPARE(first.manager.lastCheckDateText(), QStringLiteral("Never"));
    // The first run is stored as a real QDateTime equal to the fake clock.
    const QVariant recorded = first.defaults.value(QLatin1String(UpdateManager::FirstRunDateKey));
    QCOMPARE(recorded.typeId(), QMetaType::QDateTime);
    QCOMPARE(recorded.toDateTime(), first.scheduler.now());

    // A later run keeps the first date; a stored value that is not a date is no last check.
    first.defaults.setValue(QLatin1String(UpdateManager::LastCheckDateKey), QStringLiteral("yesterday"));
    // A second manager over the same defaults and folder, forty days later, with a frequency it
    // re-reads through a reference.
    FakeScheduler later(FakeScheduler::BackgroundWork::onWorkerThread, first.scheduler.now().addDays(40));
    UpdateCheckFrequency frequency = UpdateCheckFrequency::monthly;
    UpdateManager again({}, first.folder.path(), QStringLiteral("1.0"), later, first.defaults, first.opener, {},
                        [&frequency] { return frequency; });
    // Building another manager leaves the recorded first-run date untouched.
    QCOMPARE(first.defaults.value(QLatin1String(UpdateManager::FirstRunDateKey)).toDateTime(), recorded.toDateTime());
    // The stored string "yesterday" is not a date, so there is no last check.
    QVERIFY(!again.lastCheckDate().isValid());
    QVERIFY(again.shouldCheckForUpdates());
    // "Never" means no automatic check, not even a first one; the setting is read each time.
    frequency = UpdateCheckFrequency::never;
    QVERIFY(!again.shouldCheckForUpdates());
    // checkForUpdatesIfDue returns false and starts nothing when the schedule says no.
    QVERIFY(!again.checkForUpdatesIfDue());
    QVERIFY(!again.isCheckingUpdate());
}

// The about page's "Last Checked" line: the date and time as the interface
// language writes them (medium date, short time), or its word for never.
void TestUpdateManager::lastCheckReadsInTheInterfaceLanguage_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("never");
    QTest::newRow("English") << SupportedLanguage::english << QStringLiteral("Dec 15, 2026, 5:46\u202FAM")
                             << QStringLiteral("Never");
    QTest::newRow("German") << SupportedLanguage::german << QStringLiteral("15.12.2026, 05:46")
                            << QStringLiteral("Noch nie");
    QTest::newRow("Japanese") << SupportedLanguage::japanese << QStringLiteral("2026/12/15 5:46")
                              << QStringLiteral("未確認");
    QTest::newRow("Arabic, in the interface's digits")
        << SupportedLanguage::arabic
        << QStringLiteral("\u0661\u0665\u200F/\u0661\u0662\u200F/\u0662\u0660\u0662\u0666، \u0665:\u0664\u0666 ص")
        << QStringLiteral("لم يتم التحقق بعد");
}

void TestUpdateManager::lastCheckReadsInTheInterfaceLanguage()
{
    QFETCH(SupportedLanguage, language);
    QFETCH(QString, checked);
    QFETCH(QString, never);
    // The language setting is a shared singleton; the scope guard restores it even when a QCOMPARE
    // returns early, so later tests are not affected.
    LocalizationManager& interface = LocalizationManager::shared();
    const SupportedLanguage before = interface.currentLanguage();
    const auto restore = qScopeGuard([&] { interface.setLanguage(before); });
    interface.setLanguage(language);

    // Empty defaults give the language's word for never.
    Fixture fresh({});
    QCOMPARE(fresh.manager.lastCheckDateText(), never);
    const QDateTime local(QDate(2026, 12, 15), QTime(5, 46));
    // The date is stored in UTC; the expected text shows the local clock time, so the manager must
    // convert back to local time whatever the machine's zone.
    fresh.defaults.setValue(QLatin1String(UpdateManager::LastCheckDateKey), local.toUTC());
    // A second manager over the same defaults is built to read the stored date.
    UpdateManager checked2026({}, fresh.folder.path(), QStringLiteral("1.0"), fresh.scheduler, fresh.defaults,
                              fresh.opener, {}, [] { return UpdateCheckFrequency::weekly; });
    QCOMPARE(checked2026.lastCheckDateText(), checked);
}

void TestUpdateManager::successfulCheckPublishesAndStoresTheAnswer()
{
    TestHttpServer server;
    // 1.10.0 against the current 1.2.0: 10 > 2, so this answer is newer.
    server.route("GET", kCheckPath, HttpResponse::json(answer(QStringLiteral("1.10.0"), true)));
    Fixture f(checkUrl(server));
    QSignalSpy checking(&f.manager, &UpdateManager::isCheckingUpdateChanged);

    f.manager.checkForUpdates();
    // Still true right after the call; the request completes asynchronously.
    QVERIFY(f.manager.isCheckingUpdate());
    QVERIFY(pumpUntil(f.scheduler, [&] { return !f.manager.isCheckingUpdate(); }));

    // Two changes: on when the check starts, off when it ends.
    QCOMPARE(checking.count(), 2);
    QCOMPARE(server.requestCount(), 1);
    const HttpRequest request = server.requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.queryValue(QStringLiteral("app")), QStringLiteral("wallpapers"));

    QVERIFY(f.manager.hasNewVersion());
    QCOMPARE(f.manager.latestVersion(), QStringLiteral("1.10.0"));
    QVERIFY(f.manager.updateInfo().has_value());
    QCOMPARE(f.manager.updateInfo()->releaseNotes, QStringLiteral("<b>Faster</b> thumbnails"));
    QVERIFY(f.manager.updateInfo()->pexelsShow);
    QVERIFY(!f.manager.lastFailure().has_value());

    const QVariant stored = f.defaults.value(QLatin1String(UpdateManager::LastCheckDateKey));
    QCOMPARE(stored.typeId(), QMetaType::QDateTime);
    // The fake clock has not moved during the check, so the stored date equals now.
    QCOMPARE(stored.toDateTime(), f.scheduler.now());
    QCOMPARE(f.manager.lastCheckDate(), f.scheduler.now());
    QCOMPARE(f.manager.lastCheckDateText(), localizedDateTime(f.scheduler.now()));

    // Exactly one answer file, named after the version.
    QCOMPARE(f.answerFiles(), Fixture::filesOf({QStringLiteral("1.10.0")}));
    QFile file(QDir(f.manager.cacheDirectory()).filePath(UpdateManager::answerFileName(QStringLiteral("1.10.0"))));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject written = QJsonDocument::fromJson(file.readAll()).object();
    // The answer sent has seven keys with pexels_show, the stored copy six, so the file is not a
    // byte copy of the body.
    QCOMPARE(written.keys().size(), 6);
    QCOMPARE(written.value(QStringLiteral("pexels_show")).toBool(), true);
    QCOMPARE(written.value(QStringLiteral("file_size")).toString(), QStringLiteral("24 MB"));

    // An answer that is not newer publishes itself but no new version.
    server.route("GET", kCheckPath, HttpResponse::json(answer(QStringLiteral("1.2"))));
    QVERIFY(f.check());
    QVERIFY(!f.manager.hasNewVersion());
    QCOMPARE(f.manager.updateInfo()->version, QStringLiteral("1.2"));
    QCOMPARE(f.manager.latestVersion(), QStringLiteral("1.10.0")); // kept from the earlier answer
}

void TestUpdateManager::secondCheckWithinTheIntervalSendsNoRequest()
{
    TestHttpServer server;
    server.route("GET", kCheckPath, HttpResponse::json(answer(QStringLiteral("1.3"))));
    Fixture f(checkUrl(server));
    QVERIFY(f.manager.checkForUpdatesIfDue());
    QVERIFY(pumpUntil(f.scheduler, [&] { return !f.manager.isCheckingUpdate(); }));
    QCOMPARE(server.requestCount(), 1);

    // 604,799 seconds is one second short of the weekly interval.
    f.scheduler.advance(std::chrono::seconds(604'799));
    QVERIFY(!f.manager.checkForUpdatesIfDue());
    QVERIFY(!f.manager.isCheckingUpdate());
    // Lets any request that was wrongly started go out before the count is read.
    QCoreApplication::processEvents();
    QCOMPARE(server.requestCount(), 1);

    // Now exactly seven days have passed, so a check is due.
    f.scheduler.advance(1s);
    QVERIFY(f.manager.checkForUpdatesIfDue());
    QVERIFY(server.waitForRequests(2));
}

// requests is how many requests reach the local server; zero when the URL points elsewhere or is
// rejected before sending.
void TestUpdateManager::failuresMapToTheirErrors_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("requests");
    QTest::newRow("malformed answer") << "malformed" << int(UpdateError::parseError) << 1;
    QTest::newRow("missing release_date") << "missingKey" << int(UpdateError::parseError) << 1;
    QTest::newRow("wrong type") << "wrongType" << int(UpdateError::parseError) << 1;
    // The body is a valid answer, so the 500 status alone leads to parseError rather than
    // networkError.
    QTest::newRow("error page with status 500") << "status500" << int(UpdateError::parseError) << 1;
    QTest::newRow("no answer within 6 s") << "timeout" << int(UpdateError::timeout) << 1;
    QTest::newRow("connection refused") << "refused" << int(UpdateError::networkError) << 0;
    QTest::newRow("connection dropped") << "dropped" << int(UpdateError::networkError) << 1;
    QTest::newRow("no service configured") << "noService" << int(UpdateError::networkError) << 0;
    QTest::newRow("plain http elsewhere") << "plainHttp" << int(UpdateError::invalidURL) << 0;
    QTest::newRow("not an address") << "garbage" << int(UpdateError::invalidURL) << 0;
    // -1: no error of the list; the description names the limit.
    QTest::newRow("answer larger than 8 MiB") << "huge" << -1 << 1;
    QTest::newRow("answer larger than 8 MiB, unannounced") << "hugeChunked" << -1 << 1;
}

void TestUpdateManager::failuresMapToTheirErrors()
{
    QFETCH(QString, kind);
    QFETCH(int, expected);
    QFETCH(int, requests);

    TestHttpServer server;
    // Every branch either replaces the route or replaces the URL the manager is given.
    QString url = checkUrl(server);
    if (kind == u"malformed") {
        // Cut off mid-object, so the body is not valid JSON.
        server.route("GET", kCheckPath, HttpResponse::json("{\"version\": \"2.0\", "));
    } else if (kind == u"missingKey") {
        QJsonObject json = QJsonDocument::fromJson(answer(QStringLiteral("2.0"))).object();
        json.remove(QStringLiteral("release_date"));
        server.route("GET", kCheckPath, HttpResponse::json(QJsonDocument(json).toJson()));
    } else if (kind == u"wrongType") {
        QJsonObject json = QJsonDocument::fromJson(answer(QStringLiteral("2.0"))).object();
        // file_size becomes a number where the manager expects a string.
        json.insert(QStringLiteral("file_size"), 24);
        server.route("GET", kCheckPath, HttpResponse::json(QJsonDocument(json).toJson()));
    } else if (kind == u"status500") {
        server.route("GET", kCheckPath, HttpResponse::json(answer(QStringLiteral("2.0")), 500));
    } else if (kind == u"timeout") {
        // The server keeps the request without answering, so only the timer can end the check.
        server.setHolding(true);
        server.route("GET", kCheckPath, HttpResponse::json(answer(QStringLiteral("2.0"))));
    } else if (kind == u"refused") {
        // Listens on a free port and closes it, so connecting there is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        url = QStringLiteral("http://127.0.0.1:%1/app/update/check.php?app=wallpapers").arg(port);
    } else if (kind == u"dropped") {
        HttpResponse response = HttpResponse::json(answer(QStringLiteral("2.0")));
        // The connection is cut after the first 10 bytes of the response.
        response.dropAfterBytes = 10;
        server.route("GET", kCheckPath, response);
    } else if (kind.startsWith(u"huge")) {
        // chopped(2) removes the closing brace and newline that indented toJson output ends with;
        // the padding field is added and the object closed again. 9 << 20 is 9 × 1,048,576 =
        // 9,437,184 bytes of padding.
        const QByteArray body
            = answer(QStringLiteral("2.0")).chopped(2) + ", \"padding\": \"" + QByteArray(9 << 20, 'x') + "\"}";
        HttpResponse response = HttpResponse::json(body);
        // Chunked encoding announces no length in advance, so the limit has to hold while the body
        // is read.
        response.chunked = kind == u"hugeChunked";
        server.route("GET", kCheckPath, response);
    } else if (kind == u"noService") {
        url.clear();
    } else if (kind == u"plainHttp") {
        url = QStringLiteral("http://example.invalid/app/update/check.php?app=wallpapers");
    } else if (kind == u"garbage") {
        url = QStringLiteral("::not an address::");
    }

    Fixture f(url);
    QSignalSpy finished(&f.manager, &UpdateManager::checkFinished);
    f.manager.checkForUpdates();
    // 5,999 ms leaves the check running; one more millisecond reaches the 6 s limit.
    if (kind == u"timeout") {
        // Waits until the request has arrived, so the time advanced afterwards falls after it was
        // sent.
        QVERIFY(server.waitForRequests(1));
        f.scheduler.advance(5'999ms);
        // Gives any due timer a chance to fire before the check is asserted to be still running.
        QCoreApplication::processEvents();
        QVERIFY(f.manager.isCheckingUpdate());
        f.scheduler.advance(1ms);
    }
    QVERIFY(pumpUntil(f.scheduler, [&] { return finished.count() > 0; }));
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(f.manager.lastFailure().has_value());
    // The size limit has no UpdateError value; only its description names it.
    if (expected < 0) {
        QVERIFY(!f.manager.lastFailure()->error.has_value());
        QCOMPARE(f.manager.lastFailure()->description, QStringLiteral("The update information is larger than 8.0 MB"));
    } else {
        QVERIFY(f.manager.lastFailure()->error.has_value());
        QCOMPARE(int(*f.manager.lastFailure()->error), expected);
    }
    // Whatever the failure, no answer, last-check date or cache file is left behind.
    QVERIFY(!f.manager.isCheckingUpdate());
    QVERIFY(!f.manager.hasNewVersion());
    QVERIFY(!f.manager.updateInfo().has_value());
    QVERIFY(!f.manager.lastCheckDate().isValid());
    QVERIFY(!f.defaults.contains(QLatin1String(UpdateManager::LastCheckDateKey)));
    QVERIFY(f.answerFiles().isEmpty());
    QCOMPARE(server.requestCount(), requests);
}

void TestUpdateManager::failedCheckClearsTheEarlierAnswer()
{
    TestHttpServer server;
    server.route("GET", kCheckPath, HttpResponse::json(answer(QStringLiteral("2.0"), true)));
    Fixture f(checkUrl(server));
    QVERIFY(f.check());
    QVERIFY(f.manager.isPexelsShowEnabled());
    const QDateTime firstCheck = f.manager.lastCheckDate();

    // A minute later, so a newly stored date would differ from the first; the final comparison
    // shows the failed check stored none.
    f.scheduler.advance(60s);
    // A body that is not JSON makes this check fail.
    server.route("GET", kCheckPath, HttpResponse::text("<html>maintenance</html>"));
    QVERIFY(!f.check());
    QVERIFY(!f.manager.updateInfo().has_value());
    QVERIFY(!f.manager.hasNewVersion());
    QVERIFY(!f.manager.isPexelsShowEnabled());
    QCOMPARE(f.manager.lastCheckDate(), firstCheck);
}

void TestUpdateManager::sameVersionIsWrittenOnce()
{
    TestHttpServer server;
    server.route("GET", kCheckPath, HttpResponse::json(answer(QStringLiteral("1.5.0"))));
    Fixture f(checkUrl(server));
    QVERIFY(f.check());
    const QString path
        = QDir(f.manager.cacheDirectory()).filePath(UpdateManager::answerFileName(QStringLiteral("1.5.0")));
    // The file is not rewritten: mark it and see the mark survive.
    QFile file(path);
    // Appending a byte changes the size; a rewrite of the file would bring the old size back.
    QVERIFY(file.open(QIODevice::Append));
    file.write(" ");
    file.close();
    const qint64 size = QFileInfo(path).size();

    // Captures messages from here on; exactly one info message in this category must name the
    // version.
    const LogCapture log;
    QVERIFY(f.check());
    QCOMPARE(log.count(QtInfoMsg, "muralis.catalog", QStringLiteral("version 1.5.0 is already kept")), 1);

    QCOMPARE(QFileInfo(path).size(), size);
    QCOMPARE(f.answerFiles(), Fixture::filesOf({QStringLiteral("1.5.0")}));
}

void TestUpdateManager::keepsTheFiveNewestAnswers()
{
    TestHttpServer server;
    Fixture f(checkUrl(server));
    // Creates the cache directory ahead of the first check so a foreign file can be placed in it.
    QDir().mkpath(f.manager.cacheDirectory());
    QFile other(QDir(f.manager.cacheDirectory()).filePath(QStringLiteral("notes.txt")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();

    // Seven answers, 3.1 to 3.7; afterwards only the last five remain and notes.txt is untouched.
    // Here version order and arrival order coincide, so the test does not separate the two.
    for (int minor = 1; minor <= 7; ++minor) {
        server.route("GET", kCheckPath, HttpResponse::json(answer(QStringLiteral("3.%1").arg(minor))));
        QVERIFY(f.check());
    }
    QCOMPARE(f.answerFiles(),
             Fixture::filesOf({QStringLiteral("3.3"), QStringLiteral("3.4"), QStringLiteral("3.5"),
                               QStringLiteral("3.6"), QStringLiteral("3.7")},
                              {QStringLiteral("notes.txt")}));
}

// A version that is not plain dotted numbers is never written as a file nor taken
// for a newer one; a plain one of any length is (its file named by a digest).
void TestUpdateManager::unsafeVersionIsNotWrittenAsAFile_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<bool>("newer");
    // Not plain dotted numbers, so no file is written and it is never newer; the check itself
    // still succeeds.
    QTest::newRow("a path") << "../../escape" << false << false;
    QTest::newRow("a suffix") << "2.0-beta" << false << false;
    // "9." repeated 149 times is 298 characters, and "99" brings it to 300.
    QTest::newRow("300 characters") << QStringLiteral("9.").repeated(149) + QStringLiteral("99") << true << true;
    QTest::newRow("a 100-digit part") << QStringLiteral("1.") + QString(100, u'7') << true << true;
}

void TestUpdateManager::unsafeVersionIsNotWrittenAsAFile()
{
    QFETCH(QString, version);
    QFETCH(bool, kept);
    QFETCH(bool, newer);
    TestHttpServer server;
    server.route("GET", kCheckPath, HttpResponse::json(answer(version)));
    Fixture f(checkUrl(server));
    QVERIFY(f.check());
    QVERIFY(!f.manager.lastFailure().has_value());
    QCOMPARE(f.answerFiles(), kept ? Fixture::filesOf({version}) : QStringList{});
    QCOMPARE(f.manager.hasNewVersion(), newer);
    // Nothing named escape.json appears in the temporary folder or beside it.
    QVERIFY(!QFileInfo::exists(QDir(f.folder.path()).filePath(QStringLiteral("escape.json"))));
    QVERIFY(!QFileInfo::exists(QDir(f.folder.path()).filePath(QStringLiteral("../escape.json"))));
}

void TestUpdateManager::creditFollowsAnswerAndOwnKey()
{
    TestHttpServer server;
    Fixture f(checkUrl(server));
    // isPexelsShowEnabled is false before any answer arrives.
    QVERIFY(!f.manager.isPexelsShowEnabled()); // no answer yet

    // A null pexels_show reads as false.
    server.route("GET", kCheckPath, HttpResponse::json(answer(QStringLiteral("1.0"), QJsonValue::Null)));
    QVERIFY(f.check());
    QVERIFY(!f.manager.updateInfo()->pexelsShow);
    QVERIFY(!f.manager.isPexelsShowEnabled());

    server.route("GET", kCheckPath, HttpResponse::json(answer(QStringLiteral("1.0"), true)));
    QVERIFY(f.check());
    QVERIFY(f.manager.isPexelsShowEnabled());
    // An own key turns the credit off; a key of only spaces counts as no key, as does an empty
    // one.
    f.apiKey = QStringLiteral("own-key");
    QVERIFY(!f.manager.isPexelsShowEnabled());
    f.apiKey = QStringLiteral("   ");
    QVERIFY(f.manager.isPexelsShowEnabled());
    f.apiKey.clear();
    QVERIFY(f.manager.isPexelsShowEnabled());
}

void TestUpdateManager::opensOnlyWebDownloadPages_data()
{
    QTest::addColumn<QString>("downloadUrl");
    QTest::addColumn<bool>("opened");
    // Only http and https addresses are opened; any other scheme, a non-address or an empty string
    // is not.
    QTest::newRow("https") << "https://muralis.invalid/download" << true;
    QTest::newRow("http") << "http://muralis.invalid/download" << true;
    QTest::newRow("local file") << "file:///usr/bin/true" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("other scheme") << "ftp://muralis.invalid/app.tar" << false;
    QTest::newRow("not an address") << "download here" << false;
    QTest::newRow("empty") << "" << false;
}

void TestUpdateManager::opensOnlyWebDownloadPages()
{
    QFETCH(QString, downloadUrl);
    QFETCH(bool, opened);
    TestHttpServer server;
    QJsonObject json = QJsonDocument::fromJson(answer(QStringLiteral("9.0"))).object();
    json.insert(QStringLiteral("download_url"), downloadUrl);
    server.route("GET", kCheckPath, HttpResponse::json(QJsonDocument(json).toJson()));
    Fixture f(checkUrl(server));

    QList<UpdateManager::PageOpening> told;
    // Collects the outcome reported for each call.
    const auto record = [&told](UpdateManager::PageOpening opening) { told.append(opening); };
    // Before any answer there is nothing to open, and the callback hears noPage.
    f.manager.openDownloadPage(nullptr, record); // no answer yet
    QVERIFY(f.opener.opened.isEmpty());

    QVERIFY(f.check());
    f.manager.openDownloadPage(nullptr, record);
    QCOMPARE(f.opener.opened.size(), opened ? 1 : 0);
    // One entry per call: the call before the answer, then the call after it.
    QCOMPARE(told,
             (QList<UpdateManager::PageOpening>{UpdateManager::PageOpening::noPage,
                                                opened ? UpdateManager::PageOpening::opened
                                                       : UpdateManager::PageOpening::noPage}));
    if (opened)
        QCOMPARE(f.opener.opened.first(), QUrl(downloadUrl));
}

void TestUpdateManager::olderCheckNeverOverridesNewerOne()
{
    TestHttpServer server;
    int asked = 0;
    // The first request is answered with 5.0, every later one with 1.0.
    server.route("GET", kCheckPath, [&](const HttpRequest&) {
        ++asked;
        return HttpResponse::json(answer(asked == 1 ? QStringLiteral("5.0") : QStringLiteral("1.0")));
    });
    // Both requests are held, so the two checks overlap.
    server.setHolding(true);
    Fixture f(checkUrl(server));
    QSignalSpy finished(&f.manager, &UpdateManager::checkFinished);
    f.manager.checkForUpdates();
    QVERIFY(server.waitForRequests(1));
    f.manager.checkForUpdates();
    QVERIFY(server.waitForRequests(2));

    // Releasing index 1 answers the second, newer request first.
    server.releaseHeld(1); // the second check's answer comes first
    QVERIFY(pumpUntil(f.scheduler, [&] { return finished.count() == 1; }));
    // The newer check finishing ends the checking state although the older request is still open.
    QVERIFY(!f.manager.isCheckingUpdate());
    QCOMPARE(f.manager.updateInfo()->version, QStringLiteral("1.0"));

    server.releaseHeld(0); // the first, older check answers late: dropped
    // Waits for the late 5.0 answer's file, which shows that answer has been processed; it is
    // cached yet not published.
    QVERIFY(pumpUntil(f.scheduler,
                      [&] { return f.answerFiles().contains(UpdateManager::answerFileName(QStringLiteral("5.0"))); }));
    // Extra rounds give any late signal or state change time to show up before the final checks.
    for (int i = 0; i < 20; ++i) {
        f.scheduler.runPending();
        QCoreApplication::processEvents();
    }
    // Only the newer check reports checkFinished; the dropped one emits nothing.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(f.manager.updateInfo()->version, QStringLiteral("1.0"));
    QVERIFY(!f.manager.hasNewVersion());
}

// Supplies the main function that runs this test class.
MURALIS_TEST_MAIN(TestUpdateManager)

} // namespace tst_updatemanager

#include "tst_updatemanager.moc"
