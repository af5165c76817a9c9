#include "support/TestMain.h"

#include "catalog/ImageFetch.h"
#include "platform/fake/FakeScheduler.h"
#include "support/PumpUntil.h"
#include "support/TestHttpServer.h"

#include <QBuffer>
#include <QNetworkAccessManager>

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kLimit = 2 * 1024 * 1024;

QByteArray encoded(const QSize& size, const char* format, const QColor& color = QColor(40, 160, 90))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A PNG followed by filler up to exactly `total` bytes (decoders stop at its end).
QByteArray paddedPng(qint64 total)
{
    QByteArray bytes = encoded(QSize(40, 30), "PNG");
    bytes.append(QByteArray(total - bytes.size(), '\0'));
    return bytes;
}

struct Fetch {
    FakeScheduler scheduler;
    QNetworkAccessManager network;
    QObject context;
    TestHttpServer server;
    int calls = 0;
    QImage image;

    bool run(const QUrl& url, int maxSide = 1024)
    {
        ImageFetch::get(network, scheduler, url, kLimit, 15s, maxSide, &context, [this](const QImage& result) {
            ++calls;
            image = result;
        });
        return pumpUntil(scheduler, [this] { return calls > 0; });
    }
};

} // namespace

class TestImageFetch : public QObject {
    Q_OBJECT
private slots:
    void decodesOnlyWholePicturesWithinTheLimit_data();
    void decodesOnlyWholePicturesWithinTheLimit();
    void refusesAddressesItMayNotFetch();
    void timesOutOnTheSchedulersClock();
    void largePicturesAreDecodedSmaller();
    void nothingIsCalledAfterTheContextWent();
    void transferStopsWhenTheContextGoes();
};

void TestImageFetch::decodesOnlyWholePicturesWithinTheLimit_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<bool>("decoded");
    QTest::newRow("jpeg") << encoded(QSize(300, 400), "JPEG") << 200 << false << true;
    QTest::newRow("png at the limit") << paddedPng(kLimit) << 200 << false << true;
    QTest::newRow("one byte over the limit") << paddedPng(kLimit + 1) << 200 << false << false;
    QTest::newRow("over the limit, no length given") << paddedPng(kLimit + 4096) << 200 << true << false;
    QTest::newRow("not a picture") << QByteArray("<html>payment page</html>") << 200 << false << false;
    QTest::newRow("picture with an error status") << encoded(QSize(30, 30), "PNG") << 404 << false << false;
    QTest::newRow("empty") << QByteArray() << 200 << false << false;
}

void TestImageFetch::decodesOnlyWholePicturesWithinTheLimit()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, chunked);
    QFETCH(bool, decoded);
    Fetch fetch;
    HttpResponse response = HttpResponse::bytes(body, "image/png", status);
    response.chunked = chunked;
    fetch.server.route("GET", QStringLiteral("/code.png"), response);
    QVERIFY(fetch.run(fetch.server.url(QStringLiteral("/code.png"))));
    QCOMPARE(fetch.calls, 1);
    QCOMPARE(!fetch.image.isNull(), decoded);
}

void TestImageFetch::refusesAddressesItMayNotFetch()
{
    Fetch fetch;
    for (const char* address : {"http://example.org/code.jpg", "file:///etc/hosts", "ftp://127.0.0.1/code.jpg", ""}) {
        fetch.calls = 0;
        QVERIFY2(fetch.run(QUrl(QLatin1String(address))), address);
        QCOMPARE(fetch.calls, 1);
        QVERIFY(fetch.image.isNull());
    }
    QCOMPARE(fetch.server.requestCount(), 0);
}

void TestImageFetch::timesOutOnTheSchedulersClock()
{
    Fetch fetch;
    fetch.server.route("GET", QStringLiteral("/code.png"),
                       HttpResponse::bytes(encoded(QSize(10, 10), "PNG"), "image/png"));
    fetch.server.setHolding(true);
    ImageFetch::get(fetch.network, fetch.scheduler, fetch.server.url(QStringLiteral("/code.png")), kLimit, 15s, 1024,
                    &fetch.context, [&](const QImage& image) {
                        ++fetch.calls;
                        fetch.image = image;
                    });
    QVERIFY(fetch.server.waitForRequests(1));
    fetch.scheduler.advance(14'999ms);
    QCOMPARE(fetch.calls, 0);
    fetch.scheduler.advance(1ms);
    QVERIFY(pumpUntil(fetch.scheduler, [&] { return fetch.calls > 0; }));
    QVERIFY(fetch.image.isNull());
    fetch.server.releaseAll();
    QTest::qWait(50);
    fetch.scheduler.runPending();
    QCOMPARE(fetch.calls, 1);
}

void TestImageFetch::largePicturesAreDecodedSmaller()
{
    Fetch fetch;
    fetch.server.route("GET", QStringLiteral("/big.jpg"),
                       HttpResponse::bytes(encoded(QSize(4000, 2000), "JPEG"), "image/jpeg"));
    QVERIFY(fetch.run(fetch.server.url(QStringLiteral("/big.jpg")), 1000));
    QCOMPARE(fetch.image.size(), QSize(1000, 500));
}

void TestImageFetch::nothingIsCalledAfterTheContextWent()
{
    FakeScheduler scheduler;
    QNetworkAccessManager network;
    TestHttpServer server;
    server.route("GET", QStringLiteral("/code.png"), HttpResponse::bytes(encoded(QSize(10, 10), "PNG"), "image/png"));
    int calls = 0;
    auto context = std::make_unique<QObject>();
    ImageFetch::get(network, scheduler, server.url(QStringLiteral("/code.png")), kLimit, 15s, 1024, context.get(),
                    [&](const QImage&) { ++calls; });
    QVERIFY(server.waitForRequests(1));
    context.reset();
    QTest::qWait(100);
    scheduler.advance(20s);
    QCOMPARE(calls, 0);
}

void TestImageFetch::transferStopsWhenTheContextGoes()
{
    Fetch fetch;
    fetch.server.route("GET", QStringLiteral("/code.png"),
                       HttpResponse::bytes(encoded(QSize(10, 10), "PNG"), "image/png"));
    fetch.server.setHolding(true);
    auto context = std::make_unique<QObject>();
    ImageFetch::get(fetch.network, fetch.scheduler, fetch.server.url(QStringLiteral("/code.png")), kLimit, 15s, 1024,
                    context.get(), [&](const QImage&) { ++fetch.calls; });
    QVERIFY(fetch.server.waitForRequests(1));
    QCOMPARE(fetch.server.closedConnections(), 0);
    // Nobody waits any more: the connection goes at once, long before the time-out.
    context.reset();
    QVERIFY(pumpUntil(fetch.scheduler, [&] { return fetch.server.closedConnections() == 1; }));
    QCOMPARE(fetch.calls, 0);
}

MURALIS_TEST_MAIN(TestImageFetch)
#include "tst_imagefetch.moc"
