/*
 * Exercises the local HTTP test server through a real QNetworkAccessManager. It covers wildcard
 * routes and newest-route precedence, the request log, HEAD answers, four ways of framing a body,
 * a connection cut mid-body, held answers released in a chosen order, and the generated photos,
 * stills and clips the catalogue fixtures serve. Every request goes through fetch, which waits on
 * the reply's finished signal for up to ten seconds. It then copies out status, error, body and
 * Content-Length before scheduling the reply's deletion.
 */
#include "support/TestMain.h"

#include "support/CatalogueFixtures.h"
#include "support/TestHttpServer.h"

#include <QImage>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>

namespace tst_testhttpserver {

using namespace muralis::test;

namespace {
struct Fetched {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentLength;
};

// HEAD goes through head() and every other method through sendCustomRequest. The spy is attached
// before checking isFinished, so an already finished reply is not waited on. A reply still running
// after ten seconds is read as it stands, with status 0 when no status arrived.
Fetched fetch(QNetworkAccessManager& network, const QUrl& url, const QByteArray& method = "GET",
              const QList<QPair<QByteArray, QByteArray>>& headers = {})
{
    QNetworkRequest request(url);
    for (const auto& header : headers)
        request.setRawHeader(header.first, header.second);
    QNetworkReply* reply = method == "HEAD" ? network.head(request) : network.sendCustomRequest(request, method);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(10'000);
    Fetched result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    result.body = reply->readAll();
    result.contentLength = reply->rawHeader("Content-Length");
    reply->deleteLater();
    return result;
}
} // namespace

class TestTestHttpServer : public QObject {
    Q_OBJECT
private slots:
    void answersRoutesAndRecordsRequests();
    void headAnswersHeadersOnly();
    void bodyFramings_data();
    void bodyFramings();
    void droppedConnectionIsATransportError();
    void heldAnswersGoOutInTheChosenOrder();
    void servesGeneratedMedia();

private:
    QNetworkAccessManager m_network;
};

void TestTestHttpServer::answersRoutesAndRecordsRequests()
{
    TestHttpServer server;
    server.route("GET", QStringLiteral("/v1/search"), [](const HttpRequest& request) {
        return HttpResponse::json("{\"q\":\"" + request.queryValue(QStringLiteral("query")).toUtf8() + "\"}");
    });
    server.route("GET", QStringLiteral("/files/*"), HttpResponse::text("any file"));
    server.route("GET", QStringLiteral("/files/special"), HttpResponse::text("newest route wins", 201));

    QUrl url = server.url(QStringLiteral("/v1/search"));
    // The encoded %20 and %26 must come back decoded through queryValue, so the route echoes "sea
    // & sky", while the recorded target keeps the encoding.
    url.setQuery(QStringLiteral("query=sea%20%26%20sky&page=2"));
    const Fetched search = fetch(m_network, url, "GET", {{"Authorization", "k-123"}});
    QCOMPARE(search.status, 200);
    QCOMPARE(search.body, QByteArray("{\"q\":\"sea & sky\"}"));
    QCOMPARE(fetch(m_network, server.url(QStringLiteral("/files/a/b.jpg"))).body, QByteArray("any file"));
    QCOMPARE(fetch(m_network, server.url(QStringLiteral("/files/special"))).status, 201);
    const Fetched missing = fetch(m_network, server.url(QStringLiteral("/nowhere")));
    QCOMPARE(missing.status, 404);

    // Four requests were sent, the unrouted 404 among them; a fifth must not show up within 50 ms.
    QVERIFY(server.waitForRequests(4));
    const HttpRequest first = server.requests().first();
    QCOMPARE(first.method, QByteArray("GET"));
    QCOMPARE(first.path, QStringLiteral("/v1/search"));
    QCOMPARE(first.target, QByteArray("/v1/search?query=sea%20%26%20sky&page=2"));
    QCOMPARE(first.queryValue(QStringLiteral("page")), QStringLiteral("2"));
    // Header lookup ignores case: sent as Authorization, found as AUTHORIZATION.
    QCOMPARE(first.header("AUTHORIZATION"), QByteArray("k-123"));
    QVERIFY(!server.waitForRequests(5, 50));
}

void TestTestHttpServer::headAnswersHeadersOnly()
{
    TestHttpServer server;
    server.route("GET", QStringLiteral("/clip.mp4"), HttpResponse::bytes(QByteArray(5000, 'x'), "video/mp4"));
    const Fetched head = fetch(m_network, server.url(QStringLiteral("/clip.mp4")), "HEAD");
    QCOMPARE(head.status, 200);
    QCOMPARE(head.contentLength, QByteArray("5000"));
    QVERIFY(head.body.isEmpty());
    QCOMPARE(server.requests().first().method, QByteArray("HEAD"));
    // The connection stays usable after a HEAD.
    QCOMPARE(fetch(m_network, server.url(QStringLiteral("/clip.mp4"))).body.size(), 5000);
}

void TestTestHttpServer::bodyFramings_data()
{
    QTest::addColumn<HttpResponse>("response");
    // At 70,000 bytes the body spans several writes. Chunked at 4096 it makes 18 chunks, the last
    // of 368 bytes. The slow variant sends four pieces, 20,000 three times and then 10,000, 5 ms
    // apart after a 30 ms delay.
    const QByteArray body(70'000, 'b');
    HttpResponse plain = HttpResponse::text(body);
    HttpResponse chunked = plain;
    chunked.chunked = true;
    chunked.pieceSize = 4096;
    HttpResponse untilClose = plain;
    untilClose.omitContentLength = true;
    HttpResponse slow = plain;
    slow.delayMs = 30;
    slow.pieceSize = 20'000;
    slow.pieceDelayMs = 5;
    QTest::newRow("content length") << plain;
    QTest::newRow("chunked in pieces") << chunked;
    QTest::newRow("no length, ends at close") << untilClose;
    QTest::newRow("delayed, in timed pieces") << slow;
}

void TestTestHttpServer::bodyFramings()
{
    QFETCH(HttpResponse, response);
    TestHttpServer server;
    server.route("GET", QStringLiteral("/body"), response);
    const Fetched fetched = fetch(m_network, server.url(QStringLiteral("/body")));
    QCOMPARE(fetched.error, QNetworkReply::NoError);
    QCOMPARE(fetched.body, response.body);
}

void TestTestHttpServer::droppedConnectionIsATransportError()
{
    TestHttpServer server;
    HttpResponse response = HttpResponse::bytes(QByteArray(10'000, 'd'), "image/jpeg");
    // The connection is cut after at most 1000 of the 10,000 bytes, so the client must report an
    // error rather than a short success, and the server must count one closed connection.
    response.dropAfterBytes = 1000;
    server.route("GET", QStringLiteral("/cut"), response);
    const Fetched fetched = fetch(m_network, server.url(QStringLiteral("/cut")));
    QVERIFY(fetched.error != QNetworkReply::NoError);
    QVERIFY(fetched.body.size() <= 1000);
    QTRY_COMPARE(server.closedConnections(), 1);
}

void TestTestHttpServer::heldAnswersGoOutInTheChosenOrder()
{
    TestHttpServer server;
    server.route("GET", QStringLiteral("/n"), [](const HttpRequest& request) {
        return HttpResponse::text(request.queryValue(QStringLiteral("i")).toUtf8());
    });
    // While holding, answers wait in the server until released; releaseHeld(1) lets the second
    // held request go alone, so "2" arrives before "1".
    server.setHolding(true);
    QList<QByteArray> order;
    for (const char* i : {"1", "2"}) {
        QUrl url = server.url(QStringLiteral("/n"));
        url.setQuery(QStringLiteral("i=") + QLatin1String(i));
        QNetworkReply* reply = m_network.get(QNetworkRequest(url));
        // order is captured by reference; the QTRY checks below keep the event loop turning so
        // these slots run while the test function is still on the stack.
        connect(reply, &QNetworkReply::finished, this, [reply, &order] {
            order.append(reply->readAll());
            reply->deleteLater();
        });
    }
    QVERIFY(server.waitForRequests(2));
    QTRY_COMPARE(server.heldCount(), 2);
    // The server holds both: neither has answered (and the order below shows that the
    // first did not slip through before the second was let go).
    QVERIFY(order.isEmpty());
    server.releaseHeld(1);
    QTRY_COMPARE(order, QList<QByteArray>{"2"});
    server.releaseAll();
    QTRY_COMPARE(order, (QList<QByteArray>{"2", "1"}));
}

void TestTestHttpServer::servesGeneratedMedia()
{
    TestHttpServer server;
    CatalogueFixtures::serveMedia(server);
    const QJsonObject photo = CatalogueFixtures::photo(7, server.url(), QSize(640, 480));
    // The photo's src.original URL points at the server's generated media, which must decode to
    // the size asked for, here 640x480.
    const QUrl original(photo.value(QStringLiteral("src")).toObject().value(QStringLiteral("original")).toString());
    const Fetched fetched = fetch(m_network, original);
    QCOMPARE(fetched.status, 200);
    QCOMPARE(QImage::fromData(fetched.body).size(), QSize(640, 480));

    const QJsonObject video = CatalogueFixtures::video(8, server.url());
    const QUrl still(video.value(QStringLiteral("image")).toString());
    QVERIFY(!QImage::fromData(fetch(m_network, still).body).isNull());
    const QUrl clip(video.value(QStringLiteral("video_files"))
                        .toArray()
                        .first()
                        .toObject()
                        .value(QStringLiteral("link"))
                        .toString());
    const Fetched mp4 = fetch(m_network, clip);
    // A 404 for the clip is taken as the server having no ffmpeg to make it; otherwise bytes 4 to
    // 7 of an MP4 file hold the ftyp box type.
    if (mp4.status == 404)
        QSKIP("ffmpeg is not installed");
    QCOMPARE(mp4.body.mid(4, 4), QByteArray("ftyp"));
}

MURALIS_TEST_MAIN(TestTestHttpServer)

} // namespace tst_testhttpserver

#include "tst_testhttpserver.moc"
