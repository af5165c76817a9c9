#pragma once

#include <QByteArray>
#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>

namespace muralis::test {

class TestHttpServer;

// Real-shaped catalogue answers (every key the catalogue sends, extra ones too)
// built from a few small items, and media made at test time.
//
//   const QUrl media = server.url();
//   auto answer = CatalogueFixtures::photosPage({CatalogueFixtures::photo(1, media), CatalogueFixtures::photo(2, media)});
//   server.route("GET", "/v1/search", HttpResponse::json(answer));
//   CatalogueFixtures::serveMedia(server);   // the items' image and video addresses now answer
//
// Tests change a field by editing the object (e.g. `photo.remove("alt")`) before building the page.
class CatalogueFixtures {
public:
    // A photo as the photo search returns it. Its image addresses lie under
    // `mediaBase` + "/media/photos/<id>/..." and carry the size as "w" and "h"; the
    // original carries none (the whole photo, `size`, is served for it).
    static QJsonObject photo(qint64 id, const QUrl& mediaBase, QSize size = QSize(1920, 1080),
                             const QString& photographer = QStringLiteral("Ana Souza"));
    // A video as the video search returns it, with three renditions (hd 1920x1080,
    // sd 960x540, uhd 3840x2160, in that order) and two still pictures.
    static QJsonObject video(qint64 id, const QUrl& mediaBase, QSize size = QSize(1920, 1080),
                             const QString& author = QStringLiteral("Kenji Tanaka"), qint64 duration = 12);
    // One rendition object; an empty `quality` or an invalid size leaves those keys null.
    static QJsonObject videoFile(qint64 id, const QUrl& link, const QString& quality, QSize size);

    static QByteArray photosPage(const QList<QJsonObject>& photos, qint64 page = 1, qint64 perPage = 15,
                                 qint64 totalResults = 1000);
    static QByteArray videosPage(const QList<QJsonObject>& videos, qint64 page = 1, qint64 perPage = 15,
                                 qint64 totalResults = 1000);

    static QByteArray jpeg(QSize size, QColor color = QColor(0x2a, 0x7a, 0x8c));
    static QByteArray png(QSize size, QColor color = QColor(0x2a, 0x7a, 0x8c));
    // A decompression bomb: a PNG whose header says `size` (black RGB) and whose
    // compressed data inflates to `inflatedBytes`, far past what its rows take. Made
    // in a moment, about a thousandth of `inflatedBytes` large.
    static QByteArray pngBomb(QSize size, qint64 inflatedBytes);
    // A gzip body (Content-Encoding: gzip) that inflates to `inflatedBytes` of zeros,
    // about a thousandth as large.
    static QByteArray gzipBomb(qint64 inflatedBytes);
    // A progressive JPEG of `size` pixels; with `claimed` valid, its frame header
    // says that size instead (the scans stay those of `size`).
    static QByteArray progressiveJpeg(QSize size, QSize claimed = QSize());
    // The first bytes of an MP4 file (its "ftyp" box) followed by `rest`: enough for
    // a download to count as a video where no real clip is needed.
    static QByteArray mp4Bytes(const QByteArray& rest);
    // Writes a short H.264 clip (colour space tagged bt709) with ffmpeg and returns
    // its path; empty when ffmpeg is missing or fails.
    static QString makeMp4(const QString& folder, QSize size = QSize(320, 180), double seconds = 1.0);

    // Routes "/media/photos/*" to JPEG images of the size asked in "w" and "h" (an
    // original's whole size without them, else 32x24), "/media/videos/*.jpeg" to stills and "/media/videos/*.mp4"
    // to one small generated clip (404 when ffmpeg is missing).
    static void serveMedia(TestHttpServer& server);
    // The clip serveMedia() serves (made once; empty when ffmpeg is missing): 1 s, 320 x 180.
    static QByteArray servedClip();

    // The stand-in catalogue for trying the program by hand and for the benches:
    // `photos` photos of 3840 x 2560 (every third one upright) and `videos` videos, in pages
    // of the size each search asks for, with their pictures and clips (serveMedia).
    static void serveStandInCatalogue(TestHttpServer& server, int photos, int videos);
};

} // namespace muralis::test
