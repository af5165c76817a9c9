#include "LibraryTestKit.h"

#include "catalog/AnswerLimits.h"
#include "catalog/CacheFolder.h"
#include "catalog/ThumbnailCache.h"
#include "support/TestHttpServer.h"
#include "support/TestMain.h"

namespace tst_fetchpolicy {

using namespace muralis;
using namespace muralis::test;

// One policy for every fetch of the program: a redirect is followed only to the same
// scheme, host and port (never to another port of the same machine, nor to the
// machine's own or a cloud's metadata address), whether a thumbnail, a preview or a
// download asked; and each kind of answer ends at its own size limit.
class TestFetchPolicy : public QObject {
    Q_OBJECT
private slots:
    void redirectsStayOnTheirOrigin_data();
    void redirectsStayOnTheirOrigin();
    void endlessThumbnailEndsAtItsLimit();
};

namespace {
const QByteArray kPicture = CatalogueFixtures::jpeg(QSize(64, 48));

// A cache and a library over temporary folders, and the local catalogue whose
// addresses under "/photos/" answer with a redirect to `target`.
struct Fetches {
    TestHttpServer origin;
    TestHttpServer elsewhere; // another port of the same machine, serving the same picture
    LibraryRig rig;
    CacheFolder folder{rig.documents(), rig.scheduler, [] { return CacheCleanupFrequency::weekly; },
                       [] { return false; }};
    ThumbnailCache cache{folder, rig.scheduler};
    QObject context;

    explicit Fetches(const QString& target)
    {
        rig.open();
        for (TestHttpServer* server : {&origin, &elsewhere})
            server->route("GET", QStringLiteral("/served/*"), HttpResponse::bytes(kPicture, "image/jpeg"));
        const QByteArray location = target == u"same origin"
            ? origin.url(QStringLiteral("/served/picture.jpg")).toEncoded()
            : target == u"another port" ? elsewhere.url(QStringLiteral("/served/picture.jpg")).toEncoded()
                                        : "http://" + target.toLatin1() + "/served/picture.jpg";
        origin.route("GET", QStringLiteral("/photos/*"),
                     HttpResponse::text("moved", 302).withHeader("Location", location));
    }
    WallpaperItem item() const
    {
        WallpaperItem photo = photoItem(1, origin.url());
        photo.thumbnailUrl = origin.url(QStringLiteral("/photos/1/tiny.jpg")).toString();
        return photo;
    }

    // Fetches the picture as `kind` asks for it: whether it came.
    bool fetch(const QString& kind)
    {
        bool ended = false;
        bool came = false;
        const auto done = [&](const QImage& image) {
            ended = true;
            came = !image.isNull();
        };
        if (kind == u"thumbnail") {
            cache.loadThumbnail(item(), &context, done);
        } else if (kind == u"preview") {
            cache.loadPreviewPhoto(item(), origin.url(QStringLiteral("/photos/1/large2x.jpg")), &context, done);
        } else {
            rig.queue->downloadWallpaper(item(), QStringLiteral("large2x"));
            if (!rig.pumpUntil([&] { return !rig.completions.isEmpty(); }, 20000))
                return false;
            rig.settle();
            return rig.completions.first().success;
        }
        if (!rig.pumpUntil([&] { return ended; }, 20000))
            return false;
        rig.settle();
        return came;
    }
};
} // namespace

void TestFetchPolicy::redirectsStayOnTheirOrigin_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("followed");
    const QList<std::pair<const char*, bool>> targets{
        {"same origin", true}, {"another port", false}, {"127.0.0.1:22", false}, {"169.254.169.254", false}};
    for (const char* kind : {"thumbnail", "preview", "download"}) {
        for (const auto& [target, followed] : targets)
            QTest::addRow("%s, redirected to %s", kind, target)
                << QString::fromLatin1(kind) << QString::fromLatin1(target) << followed;
    }
}

void TestFetchPolicy::redirectsStayOnTheirOrigin()
{
    QFETCH(QString, kind);
    QFETCH(QString, target);
    QFETCH(bool, followed);
    Fetches f(target);

    QCOMPARE(f.fetch(kind), followed);
    QCOMPARE(f.elsewhere.requestCount(), 0);
    if (kind != u"download")
        return;
    if (followed) {
        QCOMPARE(f.rig.store->downloadedItems().size(), 1);
        QCOMPARE(LibraryRig::readBytes(f.rig.store->downloadedItems().first().filePath), kPicture);
        return;
    }
    const QString refused = f.rig.localization.localizedString(QStringLiteral("download_redirect_refused"));
    QCOMPARE(f.rig.completions.first().error, std::optional<QString>(refused));
    QCOMPARE(f.rig.errorNotices(), QStringList{refused});
    QVERIFY(f.rig.store->downloadedItems().isEmpty());
}

// A thumbnail whose body never ends is cut off once it passes the thumbnail's limit
// (a few MiB), long before a download's.
void TestFetchPolicy::endlessThumbnailEndsAtItsLimit()
{
    Fetches f(QStringLiteral("same origin"));
    HttpResponse endless = HttpResponse::bytes(QByteArray(64 * 1024, 'x'), "image/jpeg");
    endless.endless = true;
    f.origin.route("GET", QStringLiteral("/photos/*"), endless);
    QVERIFY(AnswerLimits::ThumbnailBytes <= 8 * AnswerLimits::MiB);

    QVERIFY(!f.fetch(QStringLiteral("thumbnail")));
    // The connection went with the answer: nothing more is sent. What was sent is the
    // limit, and what the connection holds on its way (a few MiB), not a download's 100 MiB.
    QVERIFY(QTest::qWaitFor([&] { return f.origin.closedConnections() >= 1; }, 5000));
    const qint64 sent = f.origin.endlessBytesSent();
    QCoreApplication::processEvents(); // the server's next turn of writing finds the connection gone
    QCOMPARE(f.origin.endlessBytesSent(), sent);
    QVERIFY2(sent >= AnswerLimits::ThumbnailBytes && sent < 32 * AnswerLimits::MiB, qPrintable(QString::number(sent)));
}

MURALIS_TEST_MAIN(TestFetchPolicy)

} // namespace tst_fetchpolicy

#include "tst_fetchpolicy.moc"
