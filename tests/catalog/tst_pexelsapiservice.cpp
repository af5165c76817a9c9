/*
 * Tests the catalogue search service end to end against a local HTTP server and a fake scheduler
 * whose virtual clock drives deferred work and timeouts. Each test builds a Harness, which
 * constructs the service with endpoints on the local server and a user-key callback that reads a
 * mutable field, then issues searches and pumps until searchFinished fires. The checks cover the
 * exact shape of sent requests, which key is chosen, how answers are paged and counted, and how
 * each failure keeps the previous page with a localized message. They also cover timeouts, stale
 * answers, offline handling and the item shuffle. The Harness destructor finishes the scheduler's
 * background work before the service and server are destroyed.
 */
#include "support/TestMain.h"

#include "catalog/PexelsAPIService.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "platform/fake/FakeScheduler.h"
#include "support/CatalogueFixtures.h"
#include "support/PumpUntil.h"
#include "support/TestHttpServer.h"

#include <QJsonArray>
#include <QNetworkReply>
#include <QSignalSpy>

namespace tst_pexelsapiservice {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {
// Given to every Harness as the fallback key; requestShapes checks it is what the Authorization
// header carries when no user key is set.
const QString kDefaultKey = QStringLiteral("default0key0for0tests0000000000000000000000000000000001");

// A service pointed at a local server, on a virtual clock.
struct Harness {
    // Background work runs on a worker thread; the Harness destructor waits for it with
    // finishBackgroundWork.
    FakeScheduler scheduler{FakeScheduler::BackgroundWork::onWorkerThread};
    // Shares the scheduler with the service; searchingShown runs the scheduler's pending work
    // before reading it.
    GlobalNotificationManager notices{scheduler};
    TestHttpServer server;
    // Read through the lambda each time the service asks for a key, so assigning it between
    // searches changes the key sent, as noKeyMeansNoRequest relies on.
    QString userKey;
    // Copied into the Endpoints only by rebuild, so clearing it has no effect until rebuild is
    // called.
    QString defaultKey = kDefaultKey;
    // Replaced by each rebuild; a QSignalSpy made before a rebuild would watch the discarded
    // service, so tests make their spies afterwards.
    std::unique_ptr<PexelsAPIService> service;

    // Photo searches go to /v1 on the local server and video searches to /videos; tests that need
    // another photo base call rebuild again.
    Harness() { rebuild(server.url(QStringLiteral("/v1")).toString()); }
    ~Harness() { scheduler.finishBackgroundWork(); }

    // Only the photo base varies; the video base and both keys are taken from the local server and
    // the current fields each time.
    void rebuild(const QString& photoBase)
    {
        service = std::make_unique<PexelsAPIService>(
            PexelsAPIService::Endpoints{defaultKey, photoBase, server.url(QStringLiteral("/videos")).toString(),
                                        QStringLiteral("https://www.pexels.com/api/")},
            [this] { return userKey; }, notices, scheduler, false);
    }

    // The parameter order differs from searchWallpapers: type comes second here but fourth in the
    // call, and page and perPage default to 1 and 15.
    void search(const QString& query = QStringLiteral("nature photography"),
                WallpaperType type = WallpaperType::allTypes, qint64 page = 1, qint64 perPage = 15,
                WallpaperCategory category = WallpaperCategory::all,
                WallpaperOrientation orientation = WallpaperOrientation::allOrientations)
    {
        service->searchWallpapers(query, category, orientation, type, page, perPage);
    }

    // Runs the event loop and the virtual clock's due work until the newest search published.
    bool waitFinished(QSignalSpy& finished, int count = 1)
    {
        // count lets a test wait for the nth finish, since one spy accumulates emissions over all
        // searches of a test.
        return pumpUntil(scheduler, [&] { return finished.count() >= count; });
    }

    // Whether nothing was sent: a request stays a reply of the service's network
    // manager until its answer came, and an answered one reached the server.
    bool sentNothing() const { return service->findChildren<QNetworkReply*>().isEmpty() && server.requestCount() == 0; }

    // Pending scheduler work runs first so the notification's presence reflects everything posted
    // so far.
    bool searchingShown()
    {
        scheduler.runPending();
        return notices.notification(QStringLiteral("searching")).has_value();
    }

    // Photo ids run from firstId to firstId + count - 1, for example servePhotos(15, 2, 999, 100)
    // serves photo_100 to photo_114 as page 2 of 999. The page always reports 15 per page,
    // whatever count is. Calling it again replaces the route's answer, which the tests rely on
    // between searches.
    void servePhotos(int count, qint64 page = 1, qint64 total = 500, qint64 firstId = 1)
    {
        QList<QJsonObject> photos;
        for (int i = 0; i < count; ++i)
            photos.append(CatalogueFixtures::photo(firstId + i, server.url()));
        server.route("GET", QStringLiteral("/v1/search"),
                     HttpResponse::json(CatalogueFixtures::photosPage(photos, page, 15, total)));
    }
};

// Comparing sorted ids makes assertions independent of the order in which the service publishes
// items.
QStringList sortedIds(const QList<WallpaperItem>& items)
{
    QStringList ids;
    for (const WallpaperItem& item : items)
        ids.append(item.id);
    ids.sort();
    return ids;
}
} // namespace

// QtTest runs each slot with a matching _data slot once per row added there.
class TestPexelsAPIService : public QObject {
    Q_OBJECT
private slots:
    void requestShapes_data();
    void requestShapes();
    void keyChoice_data();
    void keyChoice();
    void noKeyMeansNoRequest();
    void successPublishesOnePage();
    void videoSearchPublishesVideos();
    void laterPageKeepsFirstPageTotal();
    void answerLargerThanAskedIsCutToThePage_data();
    void answerLargerThanAskedIsCutToThePage();
    void failuresKeepThePreviousPage_data();
    void failuresKeepThePreviousPage();
    void requestTimesOut();
    void answerToAnOlderSearchIsDropped();
    void offlineSearchSendsNothing();
    void heldSearchThatCannotBeSentStillFinishes_data();
    void heldSearchThatCannotBeSentStillFinishes();
    void baseThatIsNotFetchableIsAnInvalidUrl();
    void shuffleIsAPermutation();
};

// The rows show the rules: all types use the photo search and video type uses /videos/search.
// size=large is always sent, horizontal becomes landscape and vertical portrait, and
// allOrientations leaves the parameter out. A category appends its terms after one space, and the
// query is percent-encoded as UTF-8.
void TestPexelsAPIService::requestShapes_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<WallpaperCategory>("category");
    QTest::addColumn<WallpaperOrientation>("orientation");
    QTest::addColumn<WallpaperType>("type");
    QTest::addColumn<QString>("expectedPath");
    QTest::addColumn<QByteArray>("expectedQuery");

    QTest::newRow("all types: photo search, all orientations leave the orientation out")
        << "nature photography" << WallpaperCategory(WallpaperCategory::all)
        << WallpaperOrientation(WallpaperOrientation::allOrientations) << WallpaperType(WallpaperType::allTypes)
        << "/v1/search" << QByteArray("query=nature%20photography&page=3&per_page=15&size=large");
    QTest::newRow("image, horizontal") << "sky" << WallpaperCategory(WallpaperCategory::all)
                                       << WallpaperOrientation(WallpaperOrientation::horizontal)
                                       << WallpaperType(WallpaperType::image) << "/v1/search"
                                       << QByteArray("query=sky&page=3&per_page=15&size=large&orientation=landscape");
    QTest::newRow("video, vertical") << "rain" << WallpaperCategory(WallpaperCategory::all)
                                     << WallpaperOrientation(WallpaperOrientation::vertical)
                                     << WallpaperType(WallpaperType::video) << "/videos/search"
                                     << QByteArray("query=rain&page=3&per_page=15&size=large&orientation=portrait");
    // Reserved characters are encoded, & as %26, + as %2B and = as %3D, so the category terms
    // cannot be split into separate parameters.
    QTest::newRow("category terms after one blank, reserved characters encoded")
        << "sea & sky+1=2" << WallpaperCategory(WallpaperCategory::ocean)
        << WallpaperOrientation(WallpaperOrientation::allOrientations) << WallpaperType(WallpaperType::allTypes)
        << "/v1/search"
        << QByteArray("query=sea%20%26%20sky%2B1%3D2%20ocean%20sea%20water&page=3&per_page=15&size=large");
    // An empty query plus the ocean category still gets the separating space, so the query is "
    // ocean sea water", encoded as %20ocean%20sea%20water.
    QTest::newRow("empty query with a category keeps the leading blank")
        << "" << WallpaperCategory(WallpaperCategory::ocean)
        << WallpaperOrientation(WallpaperOrientation::allOrientations) << WallpaperType(WallpaperType::video)
        << "/videos/search" << QByteArray("query=%20ocean%20sea%20water&page=3&per_page=15&size=large");
    QTest::newRow("non-ASCII text as UTF-8")
        << "海 café#" << WallpaperCategory(WallpaperCategory::all)
        << WallpaperOrientation(WallpaperOrientation::allOrientations) << WallpaperType(WallpaperType::image)
        << "/v1/search" << QByteArray("query=%E6%B5%B7%20caf%C3%A9%23&page=3&per_page=15&size=large");
}

void TestPexelsAPIService::requestShapes()
{
    QFETCH(QString, query);
    QFETCH(WallpaperCategory, category);
    QFETCH(WallpaperOrientation, orientation);
    QFETCH(WallpaperType, type);
    QFETCH(QString, expectedPath);
    QFETCH(QByteArray, expectedQuery);

    Harness h;
    QSignalSpy finished(h.service.get(), &PexelsAPIService::searchFinished);
    // Page 3 makes the page parameter distinguishable from the default of 1.
    h.search(query, type, 3, 15, category, orientation);
    QVERIFY(h.waitFinished(finished));
    QCOMPARE(h.server.requestCount(), 1); // one request per search, whatever the type
    const HttpRequest request = h.server.requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path, expectedPath);
    // target is the raw path and query, so this checks the exact parameter order and encoding, not
    // just their values.
    QCOMPARE(request.target, expectedPath.toLatin1() + '?' + expectedQuery);
    // The key is sent as the whole header value, with no scheme word before it.
    QCOMPARE(request.header("Authorization"), kDefaultKey.toLatin1());
    QCOMPARE(request.header("Accept"), QByteArray("application/json"));
}

// A user key is trimmed before use, and one that is only whitespace counts as absent, so the
// default key is sent.
void TestPexelsAPIService::keyChoice_data()
{
    QTest::addColumn<QString>("userKey");
    QTest::addColumn<QString>("sent");
    QTest::newRow("no user key: the default") << "" << kDefaultKey;
    QTest::newRow("blank user key counts as none") << "   " << kDefaultKey;
    QTest::newRow("the user's key, trimmed") << " user0key\n"
                                             << "user0key";
}

void TestPexelsAPIService::keyChoice()
{
    QFETCH(QString, userKey);
    QFETCH(QString, sent);
    Harness h;
    h.servePhotos(1);
    QSignalSpy finished(h.service.get(), &PexelsAPIService::searchFinished);
    h.userKey = userKey;
    h.search();
    QVERIFY(h.waitFinished(finished));
    QCOMPARE(h.server.requests().first().header("authorization"), sent.toLatin1());
}

// With neither key, the search fails at once. The error is set without any pumping,
// isLoadingChanged never fires, no searching notice appears, and nothing reaches the network.
void TestPexelsAPIService::noKeyMeansNoRequest()
{
    Harness h;
    h.defaultKey.clear();
    h.rebuild(h.server.url(QStringLiteral("/v1")).toString());
    // Made after rebuild so it watches the service actually used.
    QSignalSpy loading(h.service.get(), &PexelsAPIService::isLoadingChanged);
    h.search();
    QCOMPARE(h.service->errorMessage(), std::optional<QString>(L(QStringLiteral("pexels_api_key_desc"))));
    QVERIFY(!h.service->isLoading());
    QCOMPARE(loading.count(), 0);
    QVERIFY(!h.searchingShown());
    QVERIFY(h.sentNothing());

    // While the stored key is being read, the search waits for it instead of failing.
    h.service->setApiKeyPending(true);
    h.search(QStringLiteral("waits"));
    // The search is held rather than failed, and still nothing has been sent.
    QVERIFY(h.service->isWaitingForApiKey());
    QVERIFY(h.sentNothing());
    h.userKey = QStringLiteral("stored0key");
    h.servePhotos(1);
    QSignalSpy waited(h.service.get(), &PexelsAPIService::searchFinished);
    // Clearing the flag releases the held search, which reads the user key only now and so sends
    // stored0key, set after the search was requested, with the held query unchanged.
    h.service->setApiKeyPending(false);
    QVERIFY(h.waitFinished(waited));
    QCOMPARE(h.server.requests().first().header("authorization"), QByteArray("stored0key"));
    QCOMPARE(h.server.requests().first().queryValue(QStringLiteral("query")), QStringLiteral("waits"));
    // Cleared so that requests().first() below is the request of the next search.
    h.server.clearRequests();

    // A key saved later applies from the next search.
    h.userKey = QStringLiteral("later0key");
    h.servePhotos(2);
    QSignalSpy finished(h.service.get(), &PexelsAPIService::searchFinished);
    h.search();
    QVERIFY(h.waitFinished(finished));
    QCOMPARE(h.server.requests().first().header("authorization"), QByteArray("later0key"));
    // A successful search clears the earlier missing-key error.
    QVERIFY(!h.service->errorMessage());
}

// Loading and the searching notice start synchronously inside search, before any pumping, and both
// end when the search finishes.
void TestPexelsAPIService::successPublishesOnePage()
{
    Harness h;
    h.servePhotos(15, 1, 8000);
    QSignalSpy finished(h.service.get(), &PexelsAPIService::searchFinished);
    h.search();
    QVERIFY(h.service->isLoading());
    QVERIFY(h.searchingShown());
    QCOMPARE(h.notices.notification(QStringLiteral("searching"))->message,
             L(QStringLiteral("loading_wallpapers_please_wait")));
    QVERIFY(h.waitFinished(finished));
    QVERIFY(!h.service->isLoading());
    QVERIFY(!h.searchingShown());
    QVERIFY(!h.service->errorMessage());
    QCOMPARE(h.service->wallpapers().size(), 15);
    QStringList expected;
    for (int i = 1; i <= 15; ++i)
        expected.append(QStringLiteral("photo_%1").arg(i));
    expected.sort();
    QCOMPARE(sortedIds(h.service->wallpapers()), expected);
    QCOMPARE(h.service->currentPage(), 1);
    // 15 items shown out of 8000 leaves more pages; 8000 is also the largest total the service
    // reports, as answerLargerThanAskedIsCutToThePage shows.
    QCOMPARE(h.service->totalResults(), 8000);
    QVERIFY(h.service->hasMorePages());

    // 7 items out of a total of 7 leaves no further page, and the second search replaces the first
    // page rather than appending to it.
    h.servePhotos(7, 1, 7);
    h.search();
    QVERIFY(h.waitFinished(finished, 2));
    QCOMPARE(h.service->wallpapers().size(), 7); // replaced, not appended
    QVERIFY(!h.service->hasMorePages());
    QCOMPARE(h.service->totalResults(), 7);
}

void TestPexelsAPIService::videoSearchPublishesVideos()
{
    Harness h;
    // Gives one video a non-ASCII photographer name and an unknown field, which must not stop the
    // answer from being read.
    QJsonObject odd = CatalogueFixtures::video(42, h.server.url(), QSize(1080, 1920), QStringLiteral("Ólafur Þór"));
    odd.insert(QStringLiteral("brand_new_key"), QJsonArray{1, 2});
    h.server.route("GET", QStringLiteral("/videos/search"),
                   HttpResponse::json(
                       CatalogueFixtures::videosPage({odd, CatalogueFixtures::video(43, h.server.url())}, 1, 15, 2)));
    QSignalSpy finished(h.service.get(), &PexelsAPIService::searchFinished);
    h.search(QStringLiteral("waves"), WallpaperType::video);
    QVERIFY(h.waitFinished(finished));
    QCOMPARE(sortedIds(h.service->wallpapers()), (QStringList{QStringLiteral("video_42"), QStringLiteral("video_43")}));
    const auto found = std::find_if(h.service->wallpapers().cbegin(), h.service->wallpapers().cend(),
                                    [](const WallpaperItem& item) { return item.id == QLatin1String("video_42"); });
    QCOMPARE(found->photographer, QStringLiteral("Ólafur Þór"));
    QVERIFY(found->isVideo);
    // The three video files come from the fixture; videoFiles is present only because the item is
    // a video.
    QCOMPARE(found->videoFiles->size(), 3);
    QCOMPARE(h.service->totalResults(), 2);
    QVERIFY(!h.service->hasMorePages());
}

// Only the first page's total counts: page 2 reports 999 but totalResults stays at 300.
void TestPexelsAPIService::laterPageKeepsFirstPageTotal()
{
    Harness h;
    h.servePhotos(15, 1, 300);
    QSignalSpy finished(h.service.get(), &PexelsAPIService::searchFinished);
    h.search();
    QVERIFY(h.waitFinished(finished));
    h.servePhotos(15, 2, 999, 100);
    h.search(QStringLiteral("nature photography"), WallpaperType::allTypes, 2);
    QVERIFY(h.waitFinished(finished, 2));
    QCOMPARE(h.service->currentPage(), 2);
    QCOMPARE(h.service->totalResults(), 300);
    // Page 2 serves photo_100 to photo_114, which all begin with "photo_1", so this holds in any
    // order; photo_100 being present shows page 1's items were replaced.
    QVERIFY(h.service->wallpapers().first().id.startsWith(QLatin1String("photo_1")));
    QVERIFY(sortedIds(h.service->wallpapers()).contains(QStringLiteral("photo_100")));
}

// An answer with far more items than asked for (under the byte limit) shows one
// page, and a count past what the catalogue serves is shown as that much; a count
// below none is an answer of no results.
void TestPexelsAPIService::answerLargerThanAskedIsCutToThePage_data()
{
    // Rows: 600 items for 15 asked are cut to 15, and a reported count of 9,000,000,000 is shown
    // as 8000. A count of -5 makes the whole answer empty, so no items are shown and no further
    // page is offered, although 15 were served.
    QTest::addColumn<int>("served");
    QTest::addColumn<qint64>("reported");
    QTest::addColumn<int>("shown");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<bool>("more");
    QTest::newRow("as asked") << 15 << qint64(300) << 15 << qint64(300) << true;
    QTest::newRow("600 items for 15 asked") << 600 << qint64(600) << 15 << qint64(600) << true;
    QTest::newRow("a count past what can be paged") << 15 << qint64(9'000'000'000) << 15 << qint64(8000) << true;
    QTest::newRow("a negative count") << 15 << qint64(-5) << 0 << qint64(0) << false;
}

void TestPexelsAPIService::answerLargerThanAskedIsCutToThePage()
{
    QFETCH(int, served);
    QFETCH(qint64, reported);
    QFETCH(int, shown);
    QFETCH(qint64, total);
    QFETCH(bool, more);
    Harness h;
    // reported goes in as the fixture's total, while per_page stays 15.
    h.servePhotos(served, 1, reported);
    QSignalSpy finished(h.service.get(), &PexelsAPIService::searchFinished);
    h.search();
    QVERIFY(h.waitFinished(finished));
    QCOMPARE(h.service->wallpapers().size(), shown);
    QCOMPARE(h.service->totalResults(), total);
    QCOMPARE(h.service->hasMorePages(), more);
}

// HTTP statuses and unreadable answers are reported in the PexelsAPI domain, and only status
// failures carry a nonzero code. A dropped connection is reported in the QtNetwork domain with the
// QNetworkReply error code. Only the start of each message is compared, because some messages
// continue with further advice.
void TestPexelsAPIService::failuresKeepThePreviousPage_data()
{
    QTest::addColumn<HttpResponse>("answer");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("messageStart");

    // The photo without photographer_id must make the whole answer unreadable, not just drop that
    // one item.
    QJsonObject broken = CatalogueFixtures::photo(9, QUrl(QStringLiteral("https://x.test")));
    broken.remove(QStringLiteral("photographer_id"));
    HttpResponse cut = HttpResponse::json(
        CatalogueFixtures::photosPage({CatalogueFixtures::photo(9, QUrl(QStringLiteral("https://x.test")))}));
    // The server cuts the answer off after 40 bytes, which surfaces as RemoteHostClosedError.
    cut.dropAfterBytes = 40;

    QTest::newRow("401") << HttpResponse::json(R"({"error":"Unauthorized"})", 401) << "PexelsAPI" << qint64(401)
                         << "The API key is invalid or has expired\n\nWhat you can do:\n1. Apply for a new Pexels API "
                            "key:\n   • Visit https://www.pexels.com/api/\n";
    QTest::newRow("429") << HttpResponse::text("slow down", 429) << "PexelsAPI" << qint64(429)
                         << "The API usage limit has been reached, please try again later\n\nWhat you can do:\n1. Wait "
                            "a while and try again\n";
    QTest::newRow("500") << HttpResponse::text("oops", 500) << "PexelsAPI" << qint64(500) << "Server error: 500";
    QTest::newRow("404") << HttpResponse::notFound() << "PexelsAPI" << qint64(404) << "Server error: 404";
    // What exactly did not parse is for the log, not for the page.
    QTest::newRow("not JSON") << HttpResponse::text("<html>busy</html>") << "PexelsAPI" << qint64(0)
                              << "The wallpaper service's answer could not be read";
    QTest::newRow("empty body") << HttpResponse::json("") << "PexelsAPI" << qint64(0)
                                << "The wallpaper service's answer could not be read";
    QTest::newRow("missing field") << HttpResponse::json(CatalogueFixtures::photosPage({broken})) << "PexelsAPI"
                                   << qint64(0) << "The wallpaper service's answer could not be read";
    // A 204 with no body gets its own message, distinct from a body that fails to parse.
    QTest::newRow("no content") << HttpResponse::text("", 204) << "PexelsAPI" << qint64(0) << "No data received";
    // Past 8 MiB an answer is cut off, whether it announces its length or not.
    const QByteArray huge = "{\"photos\": [], \"padding\": \"" + QByteArray(9 * 1024 * 1024, 'x') + "\"}";
    HttpResponse unannounced = HttpResponse::json(huge);
    // Chunked transfer announces no length, so the limit must be enforced while the body is read.
    unannounced.chunked = true;
    QTest::newRow("answer larger than 8 MiB") << HttpResponse::json(huge) << "PexelsAPI" << qint64(0)
                                              << "The wallpaper service's answer is larger than 8.0 MB";
    QTest::newRow("answer larger than 8 MiB, unannounced")
        << unannounced << "PexelsAPI" << qint64(0) << "The wallpaper service's answer is larger than 8.0 MB";
    QTest::newRow("closed connection") << cut << "QtNetwork" << qint64(QNetworkReply::RemoteHostClosedError)
                                       << "Network connection failed, please try again";
}

// After a good first page, a failing page 2 must leave items, page 1 and total 300 as they were.
// The message equals lastError's localized description, and loading and the notice are both over.
void TestPexelsAPIService::failuresKeepThePreviousPage()
{
    QFETCH(HttpResponse, answer);
    QFETCH(QString, domain);
    QFETCH(qint64, code);
    QFETCH(QString, messageStart);

    Harness h;
    h.servePhotos(15, 1, 300);
    QSignalSpy finished(h.service.get(), &PexelsAPIService::searchFinished);
    h.search();
    QVERIFY(h.waitFinished(finished));
    const QList<WallpaperItem> firstPage = h.service->wallpapers();

    h.server.route("GET", QStringLiteral("/v1/search"), answer);
    // Asking for page 2 shows that a failed page is not counted: currentPage stays 1.
    h.search(QStringLiteral("nature photography"), WallpaperType::image, 2);
    QVERIFY(h.waitFinished(finished, 2));
    QVERIFY(h.service->lastError());
    QCOMPARE(h.service->lastError()->domain, domain);
    QCOMPARE(h.service->lastError()->code, code);
    QVERIFY(h.service->errorMessage());
    QVERIFY2(h.service->errorMessage()->startsWith(messageStart), qPrintable(*h.service->errorMessage()));
    QVERIFY(!h.service->errorMessage()->isEmpty());
    QCOMPARE(*h.service->errorMessage(), h.service->lastError()->localizedDescription);
    QCOMPARE(h.service->wallpapers(), firstPage);
    QCOMPARE(h.service->currentPage(), 1);
    QCOMPARE(h.service->totalResults(), 300);
    QVERIFY(!h.service->isLoading());
    QVERIFY(!h.searchingShown());

    // The next successful search clears the message.
    h.servePhotos(3);
    h.search();
    QVERIFY(h.waitFinished(finished, 3));
    QVERIFY(!h.service->errorMessage());
}

// The held server never answers, so only the service's own timer, running on the virtual clock,
// can end the request.
void TestPexelsAPIService::requestTimesOut()
{
    Harness h;
    h.servePhotos(1);
    h.server.setHolding(true);
    QSignalSpy finished(h.service.get(), &PexelsAPIService::searchFinished);
    h.search();
    // Advancing the clock only after the request has reached the server keeps the timing from
    // depending on how fast the request is sent.
    QVERIFY(h.server.waitForRequests(1));
    // One millisecond short of RequestTimeout nothing has finished, and the last millisecond
    // triggers the timeout.
    h.scheduler.advance(PexelsAPIService::RequestTimeout - 1ms);
    QCOMPARE(finished.count(), 0);
    QVERIFY(h.service->isLoading());
    h.scheduler.advance(1ms);
    QVERIFY(h.waitFinished(finished));
    QCOMPARE(h.service->lastError()->code, qint64(QNetworkReply::TimeoutError));
    QCOMPARE(h.service->errorMessage(),
             std::optional<QString>(QStringLiteral("The request timed out, please check your network")));
    QVERIFY(!h.service->isLoading());
}

void TestPexelsAPIService::answerToAnOlderSearchIsDropped()
{
    Harness h;
    // The handler answers photo_1 and photo_2 for the query "older" and photo_50 and photo_51 for
    // any other, so the published ids tell which answer won.
    h.server.route("GET", QStringLiteral("/v1/search"), [&h](const HttpRequest& request) {
        const qint64 first = request.queryValue(QStringLiteral("query")) == QLatin1String("older") ? 1 : 50;
        QList<QJsonObject> photos{CatalogueFixtures::photo(first, h.server.url()),
                                  CatalogueFixtures::photo(first + 1, h.server.url())};
        return HttpResponse::json(CatalogueFixtures::photosPage(photos));
    });
    h.server.setHolding(true);
    QSignalSpy finished(h.service.get(), &PexelsAPIService::searchFinished);
    h.search(QStringLiteral("older"));
    QVERIFY(h.server.waitForRequests(1));
    h.search(QStringLiteral("newer"));
    QVERIFY(h.server.waitForRequests(2));
    // Both requests must be held before releasing one of them by index.
    QTRY_COMPARE(h.server.heldCount(), 2);

    // Index 1 is the second held request, that of the newer search.
    h.server.releaseHeld(1); // the newer search is answered first
    QVERIFY(h.waitFinished(finished));
    QCOMPARE(sortedIds(h.service->wallpapers()), (QStringList{QStringLiteral("photo_50"), QStringLiteral("photo_51")}));
    QVERIFY(!h.service->isLoading());

    // The older search's transfer ended when the newer one began: with no transfer of
    // the service left, its answer, released late, has nowhere to come.
    QTRY_VERIFY(h.service->findChildren<QNetworkReply*>().isEmpty());
    h.server.releaseAll();
    // One pass of the event loop and the scheduler gives a late answer every chance to arrive
    // before the count is checked.
    QCoreApplication::processEvents();
    h.scheduler.runPending();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(sortedIds(h.service->wallpapers()), (QStringList{QStringLiteral("photo_50"), QStringLiteral("photo_51")}));
    QVERIFY(!h.service->errorMessage());
}

// A Disconnected report flips availability once, and a search then fails synchronously with the
// localized offline message and sends nothing.
void TestPexelsAPIService::offlineSearchSendsNothing()
{
    Harness h;
    h.servePhotos(2);
    QSignalSpy available(h.service.get(), &PexelsAPIService::isNetworkAvailableChanged);
    h.service->handleReachability(QNetworkInformation::Reachability::Disconnected);
    QCOMPARE(available.count(), 1);
    QVERIFY(!h.service->isNetworkAvailable());
    h.search();
    QCOMPARE(h.service->errorMessage(),
             std::optional<QString>(L(QStringLiteral("network_unavailable_check_settings"))));
    QVERIFY(!h.service->isLoading());
    QVERIFY(!h.searchingShown());
    QVERIFY(h.sentNothing());

    // Reachability is blocked only by Disconnected; after Unknown the same search is sent and
    // publishes both photos.
    h.service->handleReachability(QNetworkInformation::Reachability::Unknown); // unknown does not block
    QVERIFY(h.service->isNetworkAvailable());
    QSignalSpy finished(h.service.get(), &PexelsAPIService::searchFinished);
    h.search();
    QVERIFY(h.waitFinished(finished));
    QCOMPARE(h.service->wallpapers().size(), 2);
}

// A search held while the stored key is read, then not sent after all: whoever
// waits for its end hears it, once, with the reason in the error message.
void TestPexelsAPIService::heldSearchThatCannotBeSentStillFinishes_data()
{
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QString>("messageKey");
    QTest::newRow("no key stored") << false << "pexels_api_key_desc";
    QTest::newRow("network gone meanwhile") << true << "network_unavailable_check_settings";
}

// With the default key cleared, only the user key could let the held search go out.
void TestPexelsAPIService::heldSearchThatCannotBeSentStillFinishes()
{
    QFETCH(bool, offline);
    QFETCH(QString, messageKey);
    Harness h;
    h.defaultKey.clear();
    h.rebuild(h.server.url(QStringLiteral("/v1")).toString());
    h.service->setApiKeyPending(true);
    QSignalSpy finished(h.service.get(), &PexelsAPIService::searchFinished);
    h.search();
    QVERIFY(h.service->isWaitingForApiKey());
    QCOMPARE(finished.count(), 0);

    // The no-key row leaves userKey empty; the offline row supplies a key but drops the network
    // while the search is held.
    if (offline) {
        h.userKey = QStringLiteral("stored0key");
        h.service->handleReachability(QNetworkInformation::Reachability::Disconnected);
    }
    // The finish is emitted synchronously inside setApiKeyPending(false), since the count is
    // checked without pumping.
    h.service->setApiKeyPending(false);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(h.service->errorMessage(), std::optional<QString>(L(messageKey)));
    QVERIFY(h.sentNothing());
    // Checked again after sentNothing to confirm the finish is reported only once.
    QCOMPARE(finished.count(), 1);
}

// A plain http base on a non-local host, an ftp base and an empty base are each rejected before
// sending. Each still finishes asynchronously with the "Invalid URL" domain, an error message and
// loading off.
void TestPexelsAPIService::baseThatIsNotFetchableIsAnInvalidUrl()
{
    for (const QString& base :
         {QStringLiteral("http://example.com/v1"), QStringLiteral("ftp://127.0.0.1/v1"), QString()}) {
        // A fresh Harness for each base keeps request counts and spies from carrying over.
        Harness h;
        h.rebuild(base);
        QSignalSpy finished(h.service.get(), &PexelsAPIService::searchFinished);
        h.search();
        QVERIFY(h.waitFinished(finished));
        QCOMPARE(h.service->lastError()->domain, QStringLiteral("Invalid URL"));
        QVERIFY(h.service->errorMessage());
        QVERIFY(!h.service->isLoading());
        QCOMPARE(h.server.requestCount(), 0);
    }
}

// Twenty items with distinct zero-padded ids are shuffled five times. Each result must hold the
// same ids, and at least one round must change the order.
void TestPexelsAPIService::shuffleIsAPermutation()
{
    QList<WallpaperItem> items;
    for (int i = 0; i < 20; ++i) {
        WallpaperItem item;
        item.id = QStringLiteral("photo_%1").arg(i, 2, 10, QLatin1Char('0'));
        items.append(item);
    }
    bool moved = false;
    for (int round = 0; round < 5; ++round) {
        QList<WallpaperItem> shuffled = items;
        PexelsAPIService::shuffleWallpaperItems(shuffled);
        QCOMPARE(sortedIds(shuffled), sortedIds(items));
        // Uses WallpaperItem equality, so a round counts as moved only if some position holds a
        // different item.
        moved = moved || shuffled != items;
    }
    QVERIFY(moved); // 5 identities in a row: 1 in (20!)^5
    // A one-item list is the smallest non-empty case and must keep its single item.
    QList<WallpaperItem> one{items.first()};
    PexelsAPIService::shuffleWallpaperItems(one);
    QCOMPARE(one.size(), 1);
}

MURALIS_TEST_MAIN(TestPexelsAPIService)

} // namespace tst_pexelsapiservice

#include "tst_pexelsapiservice.moc"
