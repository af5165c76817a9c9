/*
 * Tests the one-off connection check, a single request to the catalogue whose outcome is written
 * to the log. A message handler installed for the whole test case copies every line of the
 * muralis.catalog category into a list guarded by a mutex. Each test empties that list, runs a
 * check against a local TestHttpServer, and reads the lines back. The tests cover the request that
 * is sent, how success, non-UTF-8 bodies, error statuses and unreachable servers are logged, and
 * that the key never appears in the log. They also cover scheduleRun on a fake scheduler: it waits
 * for the start delay, uses the key in use when it fires, and drops the run once its context
 * object is gone.
 */
#include "support/TestMain.h"

#include "base/AppConfig.h"
#include "catalog/CatalogueConnectionCheck.h"
#include "catalog/PexelsAPIService.h"
#include "core/GlobalNotificationManager.h"
#include "platform/fake/FakeScheduler.h"
#include "support/TestHttpServer.h"

#include <QMutex>
#include <QSignalSpy>

namespace tst_catalogueconnectioncheck {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {
// The built-in key given to every check. Tests look for it in the Authorization header and make
// sure no log line contains it.
const QString kKey = QStringLiteral("selftest0key000000000000000000000000000000000000000077");

// Collects the catalogue's log lines.
QMutex g_linesMutex;
// Qt calls the handler on whichever thread logs, hence the mutex.
QStringList g_lines;
QtMessageHandler g_previous = nullptr;

// Every message is passed on to the previous handler, so test output still shows it; only
// catalogue lines are kept.
void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (QLatin1String(context.category) == QLatin1String("muralis.catalog")) {
        QMutexLocker lock(&g_linesMutex);
        g_lines.append(message);
    }
    if (g_previous)
        g_previous(type, context, message);
}

// Takes the collected lines and empties the list in one locked step, so no line is lost or counted
// twice.
QStringList takeLines()
{
    QMutexLocker lock(&g_linesMutex);
    return std::exchange(g_lines, {});
}

// Runs one check against `server` and returns its lines.
QStringList runAgainst(TestHttpServer& server, const QString& key = kKey)
{
    // Drops lines left by earlier tests.
    takeLines();
    // The check is created on the heap because it ends itself once finished.
    auto* test = new CatalogueConnectionCheck(key, server.url(QStringLiteral("/v1")).toString());
    // The spy exists before run, so an emission during run is not missed; that is why the wait
    // only happens if nothing has arrived yet.
    QSignalSpy finished(test, &CatalogueConnectionCheck::finished);
    test->run();
    if (finished.isEmpty())
        finished.wait(10'000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the check ends itself once finished
    return takeLines();
}
} // namespace

class TestCatalogueConnectionCheck : public QObject {
    Q_OBJECT
private slots:
    // Installed once for the whole case. The previous handler is kept so collect can chain to it
    // and cleanup can restore it.
    void initTestCase() { g_previous = qInstallMessageHandler(collect); }
    void cleanupTestCase() { qInstallMessageHandler(g_previous); }
    void sendsOneSmallPhotoSearch();
    void successLogsSizeAndFirst200Characters();
    void bodyThatIsNotUtf8HasNoContentLine();
    void errorStatusLogsTheWholeBody();
    void unreachableServerLogsTransportErrors();
    void noDefaultKeySkipsWithOneLine();
    void runStartsAfterTheStartDelayWithTheKeyInUse_data();
    void runStartsAfterTheStartDelayWithTheKeyInUse();
};

// One request, for one photo: the check costs the catalogue as little as it can.
void TestCatalogueConnectionCheck::sendsOneSmallPhotoSearch()
{
    TestHttpServer server;
    const QStringList lines = runAgainst(server);
    QCOMPARE(server.requestCount(), 1);
    const HttpRequest request = server.requests().first();
    // One nature search for a single photo.
    QCOMPARE(QString::fromLatin1(request.target), QStringLiteral("/v1/search?query=nature&per_page=1"));
    // The key goes into Authorization as it is, with no prefix.
    QCOMPARE(request.header("Authorization"), kKey.toLatin1());
    QCOMPARE(request.header("Accept"), QByteArray("application/json"));
    QCOMPARE(lines.first(), QStringLiteral("Checking the connection to the catalogue"));
    QVERIFY(lines.contains(QStringLiteral("Connection check asks ")
                           + server.url(QStringLiteral("/v1/search?query=nature&per_page=1")).toString()));
    for (const QString& line : lines)
        QVERIFY2(!line.contains(kKey), qPrintable(line));
}

// The body mixes the precomposed é (one UTF-16 unit, 2 bytes) with e plus a combining accent (two
// units, 3 bytes), 250 of each.
void TestCatalogueConnectionCheck::successLogsSizeAndFirst200Characters()
{
    TestHttpServer server;
    // 1,000 characters; "é" takes two bytes and "e\u0301" is one character of two code points.
    QString body;
    for (int i = 0; i < 500; ++i)
        body += i % 2 ? QStringLiteral("é") : QStringLiteral("e\u0301");
    server.route("GET", QStringLiteral("/v1/search"), HttpResponse::json(body.toUtf8()));
    const QStringList lines = runAgainst(server);
    QString expectedStart;
    // The expected start is 200 characters as a reader sees them: 100 of each form, which is 300
    // UTF-16 units or 500 bytes. So the log must cut by those characters, not by units or bytes.
    for (int i = 0; i < 200; ++i)
        expectedStart += i % 2 ? QStringLiteral("é") : QStringLiteral("e\u0301");
    QVERIFY(lines.contains(QStringLiteral("Connection check answered with status 200")));
    QVERIFY(lines.contains(QStringLiteral("The catalogue connection works")));
    // Traced: 250 × 2 + 250 × 3 = 1,250 bytes.
    QVERIFY(lines.contains(QStringLiteral("Connection check answer: %1 bytes").arg(body.toUtf8().size())));
    QVERIFY(lines.contains(QStringLiteral("Connection check answer begins: ") + expectedStart));
}

void TestCatalogueConnectionCheck::bodyThatIsNotUtf8HasNoContentLine()
{
    TestHttpServer server;
    // Seven bytes whose start cannot begin UTF-8 text. The size is still logged and the check
    // still counts as working, but no content line may appear.
    server.route("GET", QStringLiteral("/v1/search"),
                 HttpResponse::bytes(QByteArray("\xff\xfe\x80 bad", 7), "application/json"));
    const QStringList lines = runAgainst(server);
    QCOMPARE(lines.filter(QStringLiteral("Connection check answer: 7 bytes")).size(), 1);
    QCOMPARE(lines.filter(QStringLiteral("connection works")).size(), 1);
    QCOMPARE(lines.filter(QStringLiteral("answer begins")).size(), 0);
}

// A 401 answer must log its status, a refusal line and the whole body exactly once, and must never
// claim the connection works.
void TestCatalogueConnectionCheck::errorStatusLogsTheWholeBody()
{
    TestHttpServer server;
    const QByteArray error = R"({"status":401,"code":"Unauthorized"})";
    server.route("GET", QStringLiteral("/v1/search"), HttpResponse::json(error, 401));
    const QStringList lines = runAgainst(server);
    QVERIFY(lines.contains(QStringLiteral("Connection check answered with status 401")));
    QVERIFY(lines.contains(QStringLiteral("The catalogue refused the connection check with status 401")));
    QCOMPARE(lines.filter(QStringLiteral("Connection check error answer: ") + QString::fromUtf8(error)).size(), 1);
    QCOMPARE(lines.filter(QStringLiteral("connection works")).size(), 0);
}

void TestCatalogueConnectionCheck::unreachableServerLogsTransportErrors()
{
    // Destroying the server leaves an address where nothing listens.
    auto server = std::make_unique<TestHttpServer>();
    const QUrl closed = server->url();
    server.reset(); // nothing listens there any more
    takeLines();
    auto* test = new CatalogueConnectionCheck(kKey, closed.toString() + QStringLiteral("/v1"));
    QSignalSpy finished(test, &CatalogueConnectionCheck::finished);
    test->run();
    QVERIFY(finished.wait(10'000));
    const QStringList lines = takeLines();
    // Exactly three lines: the opening line, the request line and one failure line.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.filter(QStringLiteral("Connection check asks ")).size(), 1);
    QCOMPARE(lines.filter(QStringLiteral("Connection check failed: ")).size(), 1);
}

void TestCatalogueConnectionCheck::noDefaultKeySkipsWithOneLine()
{
    TestHttpServer server;
    // A key of blanks counts as no key.
    const QStringList lines = runAgainst(server, QStringLiteral("  "));
    // The check ends before it asks: a request is always told in the log first.
    QCOMPARE(lines, QStringList{QStringLiteral("No API key is set; the connection check is skipped")});
    QCOMPARE(server.requestCount(), 0);
}

void TestCatalogueConnectionCheck::runStartsAfterTheStartDelayWithTheKeyInUse_data()
{
    QTest::addColumn<QString>("userKey");
    // The key that scheduleRun's check must end up sending: the built-in one when the user has
    // none, otherwise the user's, even if it only arrives after the delay.
    QTest::addColumn<bool>("keyReadLate"); // the user's key still comes from the keyring when the run is due
    QTest::addColumn<QString>("sent");
    const QString own = QStringLiteral("own0key0of0the0user00000000000000000000000000000000042");
    QTest::newRow("no key of the user's: the built-in one") << QString() << false << kKey;
    QTest::newRow("the user's own key") << own << false << own;
    QTest::newRow("the user's key, read after the delay") << own << true << own;
}

// The scheduled run uses the addresses it is handed and the key the catalogue uses
// when it runs, after the delay, and not at all once its context is gone.
void TestCatalogueConnectionCheck::runStartsAfterTheStartDelayWithTheKeyInUse()
{
    QFETCH(QString, userKey);
    QFETCH(bool, keyReadLate);
    QFETCH(QString, sent);
    TestHttpServer server;
    AppConfig config;
    config.photoBase = server.url(QStringLiteral("/v1")).toString();
    config.videoBase = server.url(QStringLiteral("/videos")).toString();
    FakeScheduler scheduler;
    GlobalNotificationManager notices(scheduler);
    // When keyReadLate is set, the user's key starts empty and is only filled in after the delay
    // has run out.
    QString user = keyReadLate ? QString() : userKey;
    // The lambda captures user by reference, so the key set later at the pending step is the one
    // the catalogue reports.
    PexelsAPIService catalogue(
        {kKey, config.photoBase, config.videoBase, {}}, [&user] { return user; }, notices, scheduler, false);
    catalogue.setApiKeyPending(keyReadLate);
    auto context = std::make_unique<QObject>();
    takeLines();
    CatalogueConnectionCheck::scheduleRun(scheduler, context.get(), config, catalogue);
    config.photoBase.clear(); // the run keeps the addresses as they were handed
    // Stopping one millisecond short shows the run waits for the full StartDelay.
    scheduler.advance(CatalogueConnectionCheck::StartDelay - 1ms);
    QVERIFY(takeLines().isEmpty());
    scheduler.advance(1ms);
    if (keyReadLate) {
        // No check is made while the key is read, so none asks (a check logs first).
        QVERIFY(takeLines().isEmpty());
        QCOMPARE(server.requestCount(), 0);
        user = userKey;
        catalogue.setApiKeyPending(false);
    }
    QVERIFY(server.waitForRequests(1));
    QStringList lines;
    // Each retry empties the shared list, so the lines are gathered across retries until the
    // status line has arrived.
    QTRY_COMPARE((lines += takeLines()).filter(QStringLiteral("answered with status ")).size(), 1);
    QCOMPARE(lines.first(), QStringLiteral("Checking the connection to the catalogue"));
    for (const HttpRequest& request : server.requests())
        QCOMPARE(request.header("Authorization"), sent.toUtf8());
    QVERIFY(!lines.join(u'\n').contains(sent)); // never logged

    // A second run is scheduled and its context destroyed before the delay ends. The run must then
    // never happen, so the request count stays at one.
    CatalogueConnectionCheck::scheduleRun(scheduler, context.get(), config, catalogue);
    context.reset();
    scheduler.advance(CatalogueConnectionCheck::StartDelay);
    QVERIFY(takeLines().isEmpty()); // no check was made, so none asks (a check logs first)
    QCOMPARE(server.requestCount(), 1);
}

MURALIS_TEST_MAIN(TestCatalogueConnectionCheck)

} // namespace tst_catalogueconnectioncheck

#include "tst_catalogueconnectioncheck.moc"
