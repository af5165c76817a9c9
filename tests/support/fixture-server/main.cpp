// A local stand-in for the catalogue, for trying the program by hand: serves a page
// of photos and videos with their pictures and clips, and an update check that
// offers version 9.9.9, on 127.0.0.1 until stopped, and prints the environment that
// points Muralis at it.
//
//   build/tests/muralis-fixture-server [photos] [videos] [--results N] [--web-page-for-photos] [--stall-downloads]
//   eval "$(build/tests/muralis-fixture-server 40 8 | head -4)"   (in another shell)
//
// With --web-page-for-photos, a photo asked for wider than 1000 pixels (the sizes
// the library downloads) is answered with a sign-in web page labelled as a JPEG.
// Every request is logged on standard error ("GET /v1/search?query=..."), so the
// searches a session sends can be counted.
// With --results N, the photo search says it found N photos and serves every page
// of them, the photos repeating, so a pager of many pages can be tried.
// With --stall-downloads, such a photo sends its first bytes and then nothing for ten
// minutes, as a stalled connection does.

#include "support/CatalogueFixtures.h"
#include "support/TestHttpServer.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace muralis::test;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList counts = app.arguments().mid(1);
    const bool webPageForPhotos = counts.removeAll(QStringLiteral("--web-page-for-photos")) > 0;
    const bool stallDownloads = counts.removeAll(QStringLiteral("--stall-downloads")) > 0;
    qint64 claimedResults = 0;
    if (const qsizetype at = counts.indexOf(QStringLiteral("--results")); at >= 0 && at + 1 < counts.size()) {
        claimedResults = qBound<qint64>(0, counts.at(at + 1).toLongLong(), qint64(1'000'000'000));
        counts.remove(at, 2);
    }
    const int photoCount = counts.size() > 0 ? qBound(0, counts.at(0).toInt(), 80) : 40;
    const int videoCount = counts.size() > 1 ? qBound(0, counts.at(1).toInt(), 80) : 8;

    TestHttpServer server;
    CatalogueFixtures::serveStandInCatalogue(server, photoCount, videoCount);
    if (claimedResults > 0 && photoCount > 0) {
        QList<QJsonObject> photos;
        for (int i = 1; i <= photoCount; ++i)
            photos << CatalogueFixtures::photo(i, server.url(), i % 3 == 0 ? QSize(2560, 3840) : QSize(3840, 2560));
        server.route("GET", QStringLiteral("/v1/search"), [photos, claimedResults](const HttpRequest& request) {
            const qint64 perPage = std::max<qint64>(1, request.queryValue(QStringLiteral("per_page")).toLongLong());
            const qint64 page = std::max<qint64>(1, request.queryValue(QStringLiteral("page")).toLongLong());
            QList<QJsonObject> shown;
            for (qint64 i = (page - 1) * perPage; i < std::min(page * perPage, claimedResults); ++i)
                shown << photos.at(i % photos.size());
            return HttpResponse::json(CatalogueFixtures::photosPage(shown, page, perPage, claimedResults));
        });
    }
    if (webPageForPhotos) {
        server.route("GET", QStringLiteral("/media/photos/*"), [](const HttpRequest& request) {
            const QSize size(request.queryValue(QStringLiteral("w")).toInt(),
                             request.queryValue(QStringLiteral("h")).toInt());
            if (size.width() > 1000)
                return HttpResponse::bytes("<!DOCTYPE html><html><body>Please sign in</body></html>", "image/jpeg");
            return HttpResponse::bytes(CatalogueFixtures::jpeg(size.isEmpty() ? QSize(32, 24) : size), "image/jpeg");
        });
    }
    if (stallDownloads) {
        server.route("GET", QStringLiteral("/media/photos/*"), [](const HttpRequest& request) {
            const QSize size(request.queryValue(QStringLiteral("w")).toInt(),
                             request.queryValue(QStringLiteral("h")).toInt());
            HttpResponse response
                = HttpResponse::bytes(CatalogueFixtures::jpeg(size.isEmpty() ? QSize(32, 24) : size), "image/jpeg");
            if (size.width() > 1000) {
                response.pieceSize = std::max<int>(1, int(response.body.size() / 4));
                response.pieceDelayMs = 600'000;
            }
            return response;
        });
    }
    server.route("GET", QStringLiteral("/app/update/check.php"),
                 HttpResponse::json(R"({"version": "9.9.9", "download_url": "https://example.invalid/muralis",)"
                                    R"( "release_notes": "Faster thumbnails.\nVideos loop without a gap.",)"
                                    R"( "release_date": "2026-12-01", "file_size": "42 MB"})"));

    QObject::connect(&server, &TestHttpServer::requestReceived, &app, [](const HttpRequest& request) {
        QTextStream(stderr) << request.method << ' ' << request.target << '\n';
    });

    QTextStream out(stdout);
    out << "export MURALIS_DEFAULT_API_KEY=fixture0key0for0trying0by0hand0000000000000000000000001\n"
        << "export MURALIS_CATALOGUE_PHOTO_BASE=" << server.url(QStringLiteral("/v1")).toString() << "\n"
        << "export MURALIS_CATALOGUE_VIDEO_BASE=" << server.url(QStringLiteral("/videos")).toString() << "\n"
        << "export MURALIS_SERVICE_BASE=" << server.url().toString() << "\n";
    out.flush();
    return app.exec();
}
