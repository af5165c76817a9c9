/*
 * Builds catalogue data for tests: JSON for photos, videos and result pages shaped like the
 * catalogue service's replies, small encoded pictures, compressed payloads that inflate far past
 * their own size, and a short MP4 made with ffmpeg. The JSON links are built on a media base,
 * normally a TestHttpServer's url, and serveMedia registers routes on that same server, so every
 * link in a fixture leads back to it. Image links get a JPEG sized from the link's own query. The
 * gzip and PNG payloads repeat one shared deflated piece, and the served clip is made once per
 * process and then reused.
 */
#include "support/CatalogueFixtures.h"

#include "support/TestHttpServer.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

#include <zlib.h>

namespace muralis::test {

namespace {
// Upper bound on each side of a served image, so a link that asks for a huge size still gets a
// picture the server can encode.
constexpr int kMaxServedSide = 6000;
// Size served when a link names no usable size, as for the video stills, which carry no query.
constexpr QSize kDefaultServedSize(32, 24);
// Upper bound on the wait for ffmpeg; a longer run counts as a failure and makeMp4 returns an
// empty path.
constexpr int kClipTimeoutMs = 60'000;

QString base(const QUrl& mediaBase)
{
    QString text = mediaBase.toString();
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

// Appends the query the image route reads: w and h pick the served size, and the other two
// parameters are carried along unread.
QString sized(const QString& address, QSize size)
{
    return QStringLiteral("%1?auto=compress&cs=tinysrgb&w=%2&h=%3").arg(address).arg(size.width()).arg(size.height());
}

// Fills the picture with `color` and its top-left quarter (size / 2, so 32 x 24 gives 16 x 12)
// with a lighter shade, so the encoded picture is not one flat colour.
QByteArray encode(QSize size, QColor color, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(0, 0), size / 2), color.lighter(150));
    painter.end();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}
} // namespace

// Each src link scales the photo's size to fit a box while keeping its aspect ratio, so 3840 x
// 2560 gives 1880 x 1253 for large2x and 350 x 233 for medium. QSize::scaled also enlarges, so a
// 32 x 24 photo is listed at 1733 x 1300. The portrait, landscape and tiny links have fixed sizes
// whatever the photo's shape.
QJsonObject CatalogueFixtures::photo(qint64 id, const QUrl& mediaBase, QSize size, const QString& photographer)
{
    const QString address = QStringLiteral("%1/media/photos/%2/pexels-photo-%2.jpeg").arg(base(mediaBase)).arg(id);
    QJsonObject src;
    // The original file, as the catalogue names it: no size asked, the whole photo
    // served (its size rides along in a parameter the image service ignores).
    src.insert(QStringLiteral("original"),
               QStringLiteral("%1?full=%2x%3").arg(address).arg(size.width()).arg(size.height()));
    src.insert(QStringLiteral("large2x"), sized(address, size.scaled(1880, 1300, Qt::KeepAspectRatio)));
    src.insert(QStringLiteral("large"), sized(address, size.scaled(940, 650, Qt::KeepAspectRatio)));
    src.insert(QStringLiteral("medium"), sized(address, size.scaled(350, 350, Qt::KeepAspectRatio)));
    src.insert(QStringLiteral("small"), sized(address, size.scaled(130, 130, Qt::KeepAspectRatio)));
    src.insert(QStringLiteral("portrait"), sized(address, QSize(800, 1200)));
    src.insert(QStringLiteral("landscape"), sized(address, QSize(1200, 627)));
    src.insert(QStringLiteral("tiny"), sized(address, QSize(280, 200)));

    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("width"), size.width());
    json.insert(QStringLiteral("height"), size.height());
    // The page and photographer links are built from the id alone and never point at the test
    // server.
    json.insert(QStringLiteral("url"), QStringLiteral("https://www.pexels.com/photo/photo-%1/").arg(id));
    json.insert(QStringLiteral("photographer"), photographer);
    json.insert(QStringLiteral("photographer_url"), QStringLiteral("https://www.pexels.com/@author-%1").arg(id));
    json.insert(QStringLiteral("photographer_id"), 100000 + id);
    json.insert(QStringLiteral("avg_color"), QStringLiteral("#5A6E7F"));
    json.insert(QStringLiteral("src"), src);
    json.insert(QStringLiteral("liked"), false);
    json.insert(QStringLiteral("alt"), QStringLiteral("Mountain lake at dawn %1").arg(id));
    return json;
}

// An empty quality and an invalid size become JSON null, giving tests catalogue entries that lack
// these fields; the frame rate and byte size are the same for every file.
QJsonObject CatalogueFixtures::videoFile(qint64 id, const QUrl& link, const QString& quality, QSize size)
{
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("quality"), quality.isEmpty() ? QJsonValue() : QJsonValue(quality));
    json.insert(QStringLiteral("file_type"), QStringLiteral("video/mp4"));
    json.insert(QStringLiteral("width"), size.isValid() ? QJsonValue(size.width()) : QJsonValue());
    json.insert(QStringLiteral("height"), size.isValid() ? QJsonValue(size.height()) : QJsonValue());
    json.insert(QStringLiteral("fps"), 25.0);
    json.insert(QStringLiteral("link"), link.toString());
    json.insert(QStringLiteral("size"), 1234567);
    return json;
}

// File ids are id * 10 + 1..3 and picture ids are id * 100 + nr, so video 1001 lists files 10011,
// 10012 and 10013 and pictures 100100 and 100101. The MP4 links lie under /media/videos/, where
// serveMedia answers with the served clip.
QJsonObject CatalogueFixtures::video(qint64 id, const QUrl& mediaBase, QSize size, const QString& author,
                                     qint64 duration)
{
    const QString folder = QStringLiteral("%1/media/videos/%2").arg(base(mediaBase)).arg(id);
    auto fileLink = [&](qint64 fileId) { return QUrl(QStringLiteral("%1/%2.mp4").arg(folder).arg(fileId)); };
    QJsonArray files;
    files.append(videoFile(id * 10 + 1, fileLink(id * 10 + 1), QStringLiteral("hd"), QSize(1920, 1080)));
    files.append(videoFile(id * 10 + 2, fileLink(id * 10 + 2), QStringLiteral("sd"), QSize(960, 540)));
    files.append(videoFile(id * 10 + 3, fileLink(id * 10 + 3), QStringLiteral("uhd"), QSize(3840, 2160)));
    QJsonArray pictures;
    for (int nr = 0; nr < 2; ++nr) {
        QJsonObject picture;
        picture.insert(QStringLiteral("id"), id * 100 + nr);
        picture.insert(QStringLiteral("picture"), QStringLiteral("%1/still-%2.jpeg").arg(folder).arg(nr));
        picture.insert(QStringLiteral("nr"), nr);
        pictures.append(picture);
    }
    QJsonObject user;
    user.insert(QStringLiteral("id"), 200000 + id);
    user.insert(QStringLiteral("name"), author);
    user.insert(QStringLiteral("url"), QStringLiteral("https://www.pexels.com/@user-%1").arg(id));

    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("width"), size.width());
    json.insert(QStringLiteral("height"), size.height());
    json.insert(QStringLiteral("duration"), duration);
    // full_res and avg_color are null and tags is empty.
    json.insert(QStringLiteral("full_res"), QJsonValue());
    json.insert(QStringLiteral("tags"), QJsonArray());
    json.insert(QStringLiteral("url"), QStringLiteral("https://www.pexels.com/video/video-%1/").arg(id));
    json.insert(QStringLiteral("image"), QStringLiteral("%1/still.jpeg").arg(folder));
    json.insert(QStringLiteral("avg_color"), QJsonValue());
    json.insert(QStringLiteral("user"), user);
    json.insert(QStringLiteral("video_files"), files);
    json.insert(QStringLiteral("video_pictures"), pictures);
    return json;
}

namespace {
// next_page appears only while page * perPage < total, and prev_page only after page 1. With 15
// per page and 40 results, page 2 links to pages 3 and 1, while page 3 has no next, since 45 >=
// 40. Both links always carry the query "nature", whatever was searched.
QJsonObject page(const QString& key, const QList<QJsonObject>& items, qint64 page, qint64 perPage, qint64 total,
                 const QString& search)
{
    QJsonArray list;
    for (const QJsonObject& item : items)
        list.append(item);
    QJsonObject json;
    json.insert(QStringLiteral("page"), page);
    json.insert(QStringLiteral("per_page"), perPage);
    json.insert(key, list);
    json.insert(QStringLiteral("total_results"), total);
    if (page * perPage < total)
        json.insert(QStringLiteral("next_page"),
                    QStringLiteral("https://api.pexels.com/%1?page=%2&per_page=%3&query=nature")
                        .arg(search)
                        .arg(page + 1)
                        .arg(perPage));
    if (page > 1)
        json.insert(QStringLiteral("prev_page"),
                    QStringLiteral("https://api.pexels.com/%1?page=%2&per_page=%3&query=nature")
                        .arg(search)
                        .arg(page - 1)
                        .arg(perPage));
    return json;
}
} // namespace

// Compact JSON of one photo result page; `photos` is expected to hold only that page's items, as
// serveStandInCatalogue slices them.
QByteArray CatalogueFixtures::photosPage(const QList<QJsonObject>& photos, qint64 pageNumber, qint64 perPage,
                                         qint64 totalResults)
{
    return QJsonDocument(
               page(QStringLiteral("photos"), photos, pageNumber, perPage, totalResults, QStringLiteral("v1/search/")))
        .toJson(QJsonDocument::Compact);
}

// The same page for videos, plus the extra url field video results carry.
QByteArray CatalogueFixtures::videosPage(const QList<QJsonObject>& videos, qint64 pageNumber, qint64 perPage,
                                         qint64 totalResults)
{
    QJsonObject json
        = page(QStringLiteral("videos"), videos, pageNumber, perPage, totalResults, QStringLiteral("videos/search/"));
    json.insert(QStringLiteral("url"), QStringLiteral("https://api-server.pexels.com/search/videos/nature/"));
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

QByteArray CatalogueFixtures::jpeg(QSize size, QColor color)
{
    return encode(size, color, "JPEG");
}

QByteArray CatalogueFixtures::png(QSize size, QColor color)
{
    return encode(size, color, "PNG");
}

namespace {
// Inflated size of one shared piece; both compressed payloads are a whole number of these.
constexpr qint64 kZeroPiece = 1024 * 1024;

// One MiB of zeros, deflated raw and flushed whole: a piece that stands on its own,
// so that a stream can be that piece again and again, then an empty last block.
QByteArray deflatedZeroPiece()
{
    // A negative window size asks zlib for raw deflate with no header or trailer, so the callers
    // add their own gzip or zlib framing.
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    QByteArray zeros(kZeroPiece, '\0');
    // Output room is a hundredth of the input; at the highest level a run of zeros deflates to far
    // less than that.
    QByteArray piece(kZeroPiece / 100, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
    stream.avail_in = uInt(zeros.size());
    stream.next_out = reinterpret_cast<Bytef*>(piece.data());
    stream.avail_out = uInt(piece.size());
    // Z_FULL_FLUSH without Z_FINISH ends the output on a byte boundary, resets the dictionary and
    // writes no final block, so copies of the piece can be appended one after another.
    deflate(&stream, Z_FULL_FLUSH);
    piece.truncate(piece.size() - qsizetype(stream.avail_out));
    deflateEnd(&stream);
    return piece;
}
} // namespace

// Pieces are whole MiB and at least one, so 5.5 MiB asked gives 5 MiB inflated and 100 bytes gives
// 1 MiB. The ten bytes opening the output form the gzip member header.
QByteArray CatalogueFixtures::gzipBomb(qint64 inflatedBytes)
{
    const QByteArray piece = deflatedZeroPiece();
    const qint64 pieces = std::max<qint64>(1, inflatedBytes / kZeroPiece);
    QByteArray gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10);
    gzip.reserve(qsizetype(pieces) * piece.size() + 32);
    for (qint64 i = 0; i < pieces; ++i)
        gzip += piece;
    gzip += QByteArray("\x03\x00", 2); // a last, empty block
    const QByteArray zeros(kZeroPiece, '\0');
    // The CRC of the whole output is built from the CRC of one zero MiB joined once per piece with
    // crc32_combine, so the many MiB are never held uncompressed.
    const uLong pieceCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(zeros.size()));
    uLong crc = 0;
    for (qint64 i = 0; i < pieces; ++i)
        crc = crc32_combine(crc, pieceCrc, z_off_t(kZeroPiece));
    // The gzip trailer stores the inflated size modulo 2^32, so exactly 4096 pieces (4 GiB) store
    // 0. Both trailer values are written least significant byte first.
    const quint32 size = quint32(quint64(pieces * kZeroPiece) & 0xffffffffu);
    for (const quint32 value : {quint32(crc), size})
        for (int shift : {0, 8, 16, 24})
            gzip += char((value >> shift) & 0xff);
    return gzip;
}

// With no valid `claimed`, the progressive JPEG comes back as written. Otherwise its frame header
// states `claimed` while the scans still hold `size`, and an empty array comes back when no
// progressive frame marker is found.
QByteArray CatalogueFixtures::progressiveJpeg(QSize size, QSize claimed)
{
    QImage image(size, QImage::Format_RGB32);
    // Something to code in every block: a flat picture has next to no scans.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) & 0xff, (y * 5) & 0xff, ((x + y) * 3) & 0xff));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.setQuality(85);
    writer.write(image);
    if (!claimed.isValid())
        return bytes;
    // The frame's height and width stand four and six bytes after its marker.
    const qsizetype frame = bytes.indexOf(QByteArray("\xff\xc2", 2));
    if (frame < 0)
        return {};
    // Each value goes in as two bytes, high byte first, so a claimed height of 100 writes 0x00
    // then 0x64, and only the low 16 bits of a larger value are kept.
    for (const auto& [at, value] : {std::pair{frame + 5, claimed.height()}, std::pair{frame + 7, claimed.width()}}) {
        bytes[at] = char((value >> 8) & 0xff);
        bytes[at + 1] = char(value & 0xff);
    }
    return bytes;
}

// IHDR states `size` whatever the inflated data holds, so the declared picture and the amount of
// data need not agree. The pieces are framed as one zlib stream, with its two-byte header, the
// shared pieces, an empty last block and an Adler-32 checksum.
QByteArray CatalogueFixtures::pngBomb(QSize size, qint64 inflatedBytes)
{
    constexpr qint64 kPiece = kZeroPiece;
    const QByteArray piece = deflatedZeroPiece();

    const qint64 pieces = std::max<qint64>(1, inflatedBytes / kPiece);
    QByteArray compressed("\x78\xda", 2);
    compressed.reserve(qsizetype(pieces) * piece.size() + 16);
    for (qint64 i = 0; i < pieces; ++i)
        compressed += piece;
    compressed += QByteArray("\x03\x00", 2); // a last, empty block
    // Adler-32 of that many zeros: the sum stays 1, the second sum counts the bytes.
    const quint32 adler = quint32(((pieces * kPiece) % 65521) << 16) | 1u;
    for (int shift : {24, 16, 8, 0})
        compressed += char((adler >> shift) & 0xff);

    // Builds one PNG chunk: the data length, high byte first, then type and data, then a CRC-32
    // over type and data only.
    const auto chunk = [](const QByteArray& type, const QByteArray& data) {
        QByteArray bytes;
        for (int shift : {24, 16, 8, 0})
            bytes += char((quint32(data.size()) >> shift) & 0xff);
        const QByteArray body = type + data;
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
        bytes += body;
        for (int shift : {24, 16, 8, 0})
            bytes += char((crc >> shift) & 0xff);
        return bytes;
    };
    QByteArray header;
    for (const int side : {size.width(), size.height()})
        for (int shift : {24, 16, 8, 0})
            header += char((quint32(side) >> shift) & 0xff);
    header += QByteArray("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter choice, not interlaced
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += chunk("IHDR", header);
    // The zlib stream is split across IDAT chunks of at most 64 KiB, and a decoder joins them back
    // into one stream.
    constexpr qsizetype kChunk = 64 * 1024;
    for (qsizetype at = 0; at < compressed.size(); at += kChunk)
        png += chunk("IDAT", compressed.mid(at, kChunk));
    png += chunk("IEND", {});
    return png;
}

// An empty path comes back when ffmpeg is not on the PATH, does not finish within the timeout,
// exits abnormally or with a non-zero code, or leaves no file. The file name holds the size, and
// -y overwrites a clip of the same size left in the folder.
QString CatalogueFixtures::makeMp4(const QString& folder, QSize size, double seconds)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return {};
    const QString path = folder + QStringLiteral("/clip-%1x%2.mp4").arg(size.width()).arg(size.height());
    QProcess process;
    process.start(ffmpeg,
                  {QStringLiteral("-v"),
                   QStringLiteral("error"),
                   QStringLiteral("-y"),
                   QStringLiteral("-f"),
                   QStringLiteral("lavfi"),
                   QStringLiteral("-i"),
                   QStringLiteral("testsrc=size=%1x%2:rate=25").arg(size.width()).arg(size.height()),
                   QStringLiteral("-t"),
                   QString::number(seconds),
                   QStringLiteral("-c:v"),
                   QStringLiteral("libx264"),
                   QStringLiteral("-pix_fmt"),
                   QStringLiteral("yuv420p"),
                   QStringLiteral("-colorspace"),
                   QStringLiteral("bt709"),
                   QStringLiteral("-color_primaries"),
                   QStringLiteral("bt709"),
                   QStringLiteral("-color_trc"),
                   QStringLiteral("bt709"),
                   QStringLiteral("-movflags"),
                   QStringLiteral("+faststart"),
                   path});
    if (!process.waitForFinished(kClipTimeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0 || !QFile::exists(path))
        return {};
    return path;
}

// Puts a fixed file-type box in front of `rest`, so any bytes can open the way an MP4 file does.
QByteArray CatalogueFixtures::mp4Bytes(const QByteArray& rest)
{
    return QByteArray("\0\0\0\x18"
                      "ftypmp42\0\0\0\0mp42isom",
                      24)
        + rest;
}

void CatalogueFixtures::serveMedia(TestHttpServer& server)
{
    // The size comes from w and h; toInt gives 0 for a missing value, which makes the size empty.
    // In that case the full=WxH value of an original link is used, then the default, and each side
    // is capped at 6000. The original link of a 3840 x 2560 photo therefore gets 3840 x 2560, and
    // a still gets 32 x 24.
    auto image = [](const HttpRequest& request) {
        QSize size(request.queryValue(QStringLiteral("w")).toInt(), request.queryValue(QStringLiteral("h")).toInt());
        const QStringList full = request.queryValue(QStringLiteral("full")).split(u'x');
        if (size.isEmpty() && full.size() == 2)
            size = QSize(full.at(0).toInt(), full.at(1).toInt());
        if (size.isEmpty())
            size = kDefaultServedSize;
        size = size.boundedTo(QSize(kMaxServedSide, kMaxServedSide));
        return HttpResponse::bytes(jpeg(size), "image/jpeg");
    };
    server.route("GET", QStringLiteral("/media/photos/*"), image);
    server.route("GET", QStringLiteral("/media/videos/*"), [image](const HttpRequest& request) {
        // Video stills are images, so only .mp4 paths get the clip.
        if (!request.path.endsWith(QLatin1String(".mp4")))
            return image(request);
        const QByteArray clip = servedClip();
        // Without ffmpeg there is no clip, and video files answer not found.
        if (clip.isEmpty())
            return HttpResponse::notFound();
        return HttpResponse::bytes(clip, "video/mp4");
    });
}

QByteArray CatalogueFixtures::servedClip()
{
    // The static local runs its lambda once per process. The temporary folder and its clip are
    // removed when the lambda ends, after the bytes are read, and an empty array is cached when no
    // clip could be made.
    static const QByteArray clip = [] {
        QTemporaryDir folder;
        QFile file(makeMp4(folder.path()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return clip;
}

void CatalogueFixtures::serveStandInCatalogue(TestHttpServer& server, int photoCount, int videoCount)
{
    serveMedia(server);
    // Each photo and video gets a URL on this server. The lists are captured by value into the
    // routes, so each route keeps serving its own copy.
    QList<QJsonObject> photos;
    // Full-size originals, as a camera makes them, larger than most sizes offered.
    for (int i = 1; i <= photoCount; ++i)
        photos << photo(i, server.url(), i % 3 == 0 ? QSize(2560, 3840) : QSize(3840, 2560));
    QList<QJsonObject> videos;
    for (int i = 1; i <= videoCount; ++i)
        videos << video(1000 + i, server.url());
    // The page asked for, as the catalogue pages its results.
    const auto paging = [](const HttpRequest& request, qsizetype count) {
        const qint64 perPage = request.queryValue(QStringLiteral("per_page")).toLongLong();
        const qint64 page = std::max<qint64>(1, request.queryValue(QStringLiteral("page")).toLongLong());
        // Page numbers below 1 count as page 1. Without a positive per_page the whole list is one
        // page, at least 1 item long, even for an empty list.
        return std::pair{page, perPage > 0 ? perPage : std::max<qint64>(1, count)};
    };
    server.route("GET", QStringLiteral("/v1/search"), [photos, paging](const HttpRequest& request) {
        const auto [page, perPage] = paging(request, photos.size());
        // mid() slices the page and returns fewer items or none past the end, e.g. 40 photos, page
        // 3, 15 per page gives items 30 to 39.
        return HttpResponse::json(photosPage(photos.mid((page - 1) * perPage, perPage), page, perPage, photos.size()));
    });
    server.route("GET", QStringLiteral("/videos/search"), [videos, paging](const HttpRequest& request) {
        const auto [page, perPage] = paging(request, videos.size());
        return HttpResponse::json(videosPage(videos.mid((page - 1) * perPage, perPage), page, perPage, videos.size()));
    });
}

} // namespace muralis::test
