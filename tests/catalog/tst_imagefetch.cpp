/*
 * Tests ImageFetch::get, which fetches a picture over HTTP and decodes it into a QImage. It runs
 * against a local test server, a fake scheduler whose clock drives the time-out and the background
 * decode, and the URL policy. Most tests route a response, start a fetch, pump the scheduler until
 * the callback fires, then check the call count and whether the image is null. The helpers build
 * picture bytes: encoded pictures, PNGs padded to an exact length, and a hand-made one-bit PNG
 * whose header claims many pixels while its data stays small. Tests that change process-wide
 * switches (PictureLimits, UrlPolicy) set them back before finishing.
 */
#include "support/TestMain.h"

#include "catalog/ImageFetch.h"
#include "catalog/UrlPolicy.h"
#include "platform/PictureLimits.h"
#include "platform/fake/FakeScheduler.h"
#include "support/PumpUntil.h"
#include "support/TestHttpServer.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QSignalSpy>

namespace tst_imagefetch {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {

// The byte limit given to every fetch: 2 MiB, 2,097,152 bytes. The data rows sit exactly at it,
// one byte over, and 4096 bytes over.
constexpr qint64 kLimit = 2 * 1024 * 1024;

// Saving through a QBuffer opened on `bytes` writes the encoded file straight into the returned
// array.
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

// A PNG followed by filler up to exactly `total` bytes (decoders stop at its end); its
// pixels are many enough for that much data.
QByteArray paddedPng(qint64 total)
{
    QByteArray bytes = encoded(QSize(400, 300), "PNG");
    // The filler length is `total` minus the PNG's own length, so the result is exactly `total`
    // bytes; kLimit + 1 gives 2,097,153.
    bytes.append(QByteArray(total - bytes.size(), '\0'));
    return bytes;
}

// Reflected CRC-32 with polynomial 0xEDB88320, starting from all ones and inverted at the end, as
// each PNG chunk carries.
quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in only for a set bit.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores chunk lengths, widths and heights most significant byte first.
QByteArray bigEndian(quint32 value)
{
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

// A black PNG of one bit a pixel: a few kilobytes that decode to `size` pixels.
QByteArray blackPng(const QSize& size)
{
    // A chunk is its data length, type, data, then a CRC over type and data only.
    const auto chunk = [](const QByteArray& type, const QByteArray& data) -> QByteArray {
        return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
    };
    // One bit a pixel, rounded up to whole bytes: a width of 16000 gives 2000 bytes a row.
    const int rowBytes = (size.width() + 7) / 8;
    QByteArray rows;
    rows.reserve(qsizetype(rowBytes + 1) * size.height());
    for (int y = 0; y < size.height(); ++y)
        rows.append(char(0)).append(QByteArray(rowBytes, '\0'));
    const QByteArray header = bigEndian(quint32(size.width())) + bigEndian(quint32(size.height()))
        + QByteArray("\x01\x00\x00\x00\x00", 5); // 1 bit, grey, deflate, no filter, no interlace
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header)
        + chunk("IDAT", qCompress(rows, 9).mid(4)) // zlib's stream without Qt's length
        + chunk("IEND", QByteArray());
}

// Shared rig: the scheduler runs background work on a worker thread, `context` bounds the
// callback's lifetime, and `calls` and `image` record what the callback received.
struct Fetch {
    FakeScheduler scheduler{FakeScheduler::BackgroundWork::onWorkerThread};
    QNetworkAccessManager network;
    QObject context;
    TestHttpServer server;
    int calls = 0;
    QImage image;

    // Uses a 15 s time-out. Returns whether the callback came before pumpUntil gave up. `calls`
    // accumulates across runs, so callers reset it between runs; `image` is overwritten on each
    // call.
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
    void picturesOverThePixelLimitAreNotDecoded_data();
    void picturesOverThePixelLimitAreNotDecoded();
    void decodesStopWhenTheProgramEnds();
    void localAddressesOnlyWhereTheConfigurationPoints();
};

// The limit is inclusive: exactly kLimit decodes, one byte more does not. The chunked row sends no
// length, so the limit must hold as bytes arrive. A valid PNG served with 404 is refused.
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
    // Cut short, with a length to match: decoded half grey, a thumbnail would keep it so.
    QTest::newRow("jpeg cut short") << encoded(QSize(300, 400), "JPEG").chopped(600) << 200 << false << false;
}

void TestImageFetch::decodesOnlyWholePicturesWithinTheLimit()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, chunked);
    QFETCH(bool, decoded);
    Fetch fetch;
    // Every row is served as image/png, the JPEG rows too, and the whole JPEG still decodes.
    HttpResponse response = HttpResponse::bytes(body, "image/png", status);
    response.chunked = chunked;
    fetch.server.route("GET", QStringLiteral("/code.png"), response);
    QVERIFY(fetch.run(fetch.server.url(QStringLiteral("/code.png"))));
    // The callback runs exactly once whether the picture is decoded or refused.
    QCOMPARE(fetch.calls, 1);
    QCOMPARE(!fetch.image.isNull(), decoded);
}

// Each address is refused before any request reaches the server, yet the callback still runs once
// with a null image. The empty string gives an empty QUrl.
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
    // The server keeps its answer back until releaseAll below, so only the time-out can end the
    // transfer.
    fetch.server.setHolding(true);
    ImageFetch::get(fetch.network, fetch.scheduler, fetch.server.url(QStringLiteral("/code.png")), kLimit, 15s, 1024,
                    &fetch.context, [&](const QImage& image) {
                        ++fetch.calls;
                        fetch.image = image;
                    });
    // The clock is advanced only once the request is at the server, so the time-out cuts a
    // transfer already under way.
    QVERIFY(fetch.server.waitForRequests(1));
    fetch.scheduler.advance(14'999ms);
    QCOMPARE(fetch.calls, 0);
    // 14,999 ms plus 1 ms reaches the 15 s time-out exactly; one millisecond short gave no call.
    fetch.scheduler.advance(1ms);
    QVERIFY(pumpUntil(fetch.scheduler, [&] { return fetch.calls > 0; }));
    QVERIFY(fetch.image.isNull());
    // The time-out ended the transfer: once its connection is gone, the answer,
    // released late, has nowhere to come.
    QVERIFY(pumpUntil(fetch.scheduler, [&] { return fetch.server.closedConnections() == 1; }));
    fetch.server.releaseAll();
    // Events and queued work get their chance to deliver a late answer before the count is
    // checked; it stays at 1.
    QCoreApplication::processEvents();
    fetch.scheduler.runPending();
    QCOMPARE(fetch.calls, 1);
}

void TestImageFetch::largePicturesAreDecodedSmaller()
{
    Fetch fetch;
    fetch.server.route("GET", QStringLiteral("/big.jpg"),
                       HttpResponse::bytes(encoded(QSize(4000, 2000), "JPEG"), "image/jpeg"));
    QVERIFY(fetch.run(fetch.server.url(QStringLiteral("/big.jpg")), 1000));
    // The longer side is scaled to maxSide and the aspect kept: 4000 x 2000 with 1000 gives 1000 x
    // 500.
    QCOMPARE(fetch.image.size(), QSize(1000, 500));
}

void TestImageFetch::nothingIsCalledAfterTheContextWent()
{
    // Built from its own parts so the context can be a unique_ptr destroyed mid-transfer.
    FakeScheduler scheduler{FakeScheduler::BackgroundWork::onWorkerThread};
    QNetworkAccessManager network;
    TestHttpServer server;
    server.route("GET", QStringLiteral("/code.png"), HttpResponse::bytes(encoded(QSize(10, 10), "PNG"), "image/png"));
    int calls = 0;
    auto context = std::make_unique<QObject>();
    QSignalSpy ended(&network, &QNetworkAccessManager::finished);
    ImageFetch::get(network, scheduler, server.url(QStringLiteral("/code.png")), kLimit, 15s, 1024, context.get(),
                    [&](const QImage&) { ++calls; });
    QVERIFY(server.waitForRequests(1));
    context.reset();
    // The transfer is over, answered or ended with the context; a decode on its way
    // runs with the clock.
    QTRY_COMPARE(ended.count(), 1);
    // Advancing 20 s passes the 15 s time-out, so any timer or decode still queued has run before
    // the count is checked.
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

// A picture's header tells its size: one of more pixels than the limit is never
// decoded (a few kilobytes of PNG can keep a core busy for seconds).
void TestImageFetch::picturesOverThePixelLimitAreNotDecoded_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("decoded");
    // 4000 x 3000 is 12 million pixels and decodes; 16000 x 10000 is 160 million and is refused,
    // so the limit lies between them.
    QTest::newRow("within the limit") << QSize(4000, 3000) << true;
    QTest::newRow("over the limit") << QSize(16000, 10000) << false;
}

void TestImageFetch::picturesOverThePixelLimitAreNotDecoded()
{
    QFETCH(QSize, size);
    QFETCH(bool, decoded);
    Fetch fetch;
    const QByteArray png = blackPng(size);
    // Keeps the file under the byte limit, so a refusal can only come from the pixel count.
    QVERIFY(png.size() < kLimit);
    fetch.server.route("GET", QStringLiteral("/bomb.png"), HttpResponse::bytes(png, "image/png"));
    QVERIFY(fetch.run(fetch.server.url(QStringLiteral("/bomb.png")), 300));
    QCOMPARE(!fetch.image.isNull(), decoded);
}

// At the program's end a decode still running stops at its next read.
void TestImageFetch::decodesStopWhenTheProgramEnds()
{
    Fetch fetch;
    fetch.server.route("GET", QStringLiteral("/code.png"),
                       HttpResponse::bytes(encoded(QSize(300, 200), "PNG"), "image/png"));
    // A process-wide switch. It is resumed before any QVERIFY, so a failed check cannot leave
    // decoding stopped for later tests.
    PictureLimits::stopDecoding();
    const bool ran = fetch.run(fetch.server.url(QStringLiteral("/code.png")));
    PictureLimits::resumeDecoding();
    QVERIFY(ran);
    // The stopped decode still calls back, with a null image; the second run shows decoding works
    // again.
    QVERIFY(fetch.image.isNull());
    fetch.calls = 0;
    QVERIFY(fetch.run(fetch.server.url(QStringLiteral("/code.png"))));
    QVERIFY(!fetch.image.isNull());
}

// Only the local origin the configuration names is fetched; another port of
// 127.0.0.1 is not, addressed directly or through a redirect.
void TestImageFetch::localAddressesOnlyWhereTheConfigurationPoints()
{
    Fetch fetch;
    // A second server on another port of 127.0.0.1. /elsewhere.png redirects to it, while
    // /here.png redirects within the configured server.
    TestHttpServer other;
    const QByteArray png = encoded(QSize(30, 20), "PNG");
    other.route("GET", QStringLiteral("/secret.png"), HttpResponse::bytes(png, "image/png"));
    fetch.server.route("GET", QStringLiteral("/code.png"), HttpResponse::bytes(png, "image/png"));
    fetch.server.route(
        "GET", QStringLiteral("/elsewhere.png"),
        HttpResponse::text("moved", 302).withHeader("Location", other.url(QStringLiteral("/secret.png")).toEncoded()));
    fetch.server.route("GET", QStringLiteral("/here.png"),
                       HttpResponse::text("moved", 302).withHeader("Location", "/code.png"));
    UrlPolicy::allowEveryLocalAddress(false);
    // The origin is given with path /v1, yet /code.png outside that path is fetched, so only
    // scheme, host and port count.
    UrlPolicy::allowLocalOrigins({fetch.server.url(QStringLiteral("/v1"))});
    // Puts the defaults back even when a check returns early.
    const auto restore = qScopeGuard([] {
        UrlPolicy::allowLocalOrigins({});
        UrlPolicy::allowEveryLocalAddress(true);
    });

    QVERIFY(fetch.run(fetch.server.url(QStringLiteral("/code.png"))));
    QVERIFY(!fetch.image.isNull());
    for (const QUrl& refused :
         {other.url(QStringLiteral("/secret.png")), fetch.server.url(QStringLiteral("/elsewhere.png"))}) {
        fetch.calls = 0;
        QVERIFY(fetch.run(refused));
        QVERIFY2(fetch.image.isNull(), qPrintable(refused.toString()));
    }
    // The other server never saw a request, so the cross-origin redirect was refused before it was
    // followed.
    QCOMPARE(other.requestCount(), 0);
    // A redirect on the same origin is followed.
    fetch.calls = 0;
    QVERIFY(fetch.run(fetch.server.url(QStringLiteral("/here.png"))));
    QVERIFY(!fetch.image.isNull());
}

MURALIS_TEST_MAIN(TestImageFetch)

} // namespace tst_imagefetch

#include "tst_imagefetch.moc"
